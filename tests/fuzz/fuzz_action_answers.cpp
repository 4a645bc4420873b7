// The answers to a cook's actions, each reader on the same bytes: a line's
// status change (and the line mapped from it), the bulk status change,
// bump and recall (one order), a cancellation's acknowledgement time, and
// the server's error body. Only a KdsTypeError may reject an answer.

#include "FuzzSupport.h"

#include "features/kds/data/KdsApiFailure.h"
#include "features/kds/data/KdsDtos.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"

#include <QJsonObject>

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000);

template <typename Read>
void rejectOnlyByType(Read read)
{
    try {
        read();
    } catch (const KdsTypeError &) {
    }
}

void drawLine(const OrderItemEntity &line)
{
    (void)line.unfiredQuantity();
    (void)kdsQuantityPrefix(line.unit, line.amount);
    (void)kdsQuantitySquare(line.unit, line.amount);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = Fuzz::bytes(data, size);
    const ApiResponse response = Fuzz::answer(200, raw);
    const KdsReadContext ctx{.now = kNow, .path = {}};

    rejectOnlyByType([&] {
        const KdsItemStatusResultDto result = KdsItemStatusResultDto::fromJson(response.body, ctx);
        (void)kitchenItemStatusFromWire(result.itemStatus);
        if (result.item)
            drawLine(KdsMapper::itemFromDto(*result.item));
    });
    rejectOnlyByType([&] {
        for (const BulkStatusItemResultDto &item : BulkStatusResultDto::fromJson(response.body, ctx).results)
            (void)item.ok;
    });
    rejectOnlyByType([&] {
        const OrderEntity order = KdsMapper::orderFromDto(KdsOrderDto::fromJson(response.body, ctx));
        for (const OrderItemEntity &line : order.items)
            drawLine(line);
        for (const KdsCancellationEntity &cancellation : order.liveCancellations())
            (void)kdsAmountLabel(cancellation.unit, cancellation.amount);
    });
    // A cancellation's acknowledgement: only a readable time is taken.
    if (response.body.isObject()) {
        const QJsonValue at = response.body.toObject().value(QStringLiteral("acknowledgedAt"));
        if (!at.isNull() && !at.isUndefined())
            (void)KdsJson::parseDate(KdsJson::textForm(at));
    }
    (void)KdsApiFailure::fromApiError(Fuzz::serverError(Fuzz::answer(503, raw))).toString();
    return 0;
}
