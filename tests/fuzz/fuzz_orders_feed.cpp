// The orders feed, from the bytes of an answer to the entities on the board
// and everything a ticket card and the line feed compute from them when they
// are drawn. A malformed feed must be rejected with a KdsTypeError and
// nothing else; any other exception, a crash or undefined behaviour is a
// finding.

#include "FuzzSupport.h"

#include "features/kds/data/KdsDtos.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"
#include "features/kds/domain/rules/KdsBoardMetrics.h"
#include "features/kds/domain/rules/KdsBoardViews.h"
#include "features/kds/domain/rules/KdsLineRules.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"
#include "features/preferences/KdsBoardSettings.h"

namespace {

// A fixed clock, so that an input found once crashes again.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000);

void drawTicket(const OrderEntity &order, const KdsBoardFeed &feed)
{
    (void)order.actionableItems();
    (void)order.doneItems();
    (void)order.isScreenComplete();
    (void)order.hasStopContent();
    (void)kdsPlaceOf(order);
    (void)kdsTicketHeightEstimate(order, 1.0);

    const int target = feed.targets.minutesFor(order.orderType);
    const auto elapsed = kdsElapsed(order.firedAt, kNow, feed.clockSkew);
    (void)kdsRemaining(elapsed, target);
    (void)kdsUrgencyColor(kdsUrgencyFor(elapsed, target));
    (void)kdsTimerLabel(elapsed, target);
    (void)kdsElapsedLabel(elapsed);
    (void)kdsTicketPhase(elapsed, order, target);

    for (const KdsItemSort sort : kAllKdsItemSorts) {
        const auto settings = KdsBoardSettings::defaults().copyWith({.itemSort = sort});
        const QList<OrderItemEntity> lines = visibleItemsFor(order, settings);
        const QSet<QString> late = kdsLateAdditionIds(order.items);
        (void)kdsPendingAdditionCount(lines, late);
        (void)kdsDrawnProgress(lines);
        for (const KdsCardBlock &block : kdsGroupComboLines(lines)) {
            for (const OrderItemEntity &line : block.items) {
                (void)kdsShowsAddedTag(line, late.contains(line.id));
                (void)line.unfiredQuantity();
                (void)kdsQuantityPrefix(line.unit, line.amount);
                (void)kdsQuantitySquare(line.unit, line.amount);
                if (line.firedAt)
                    (void)kdsElapsedLabel(kdsElapsed(*line.firedAt, kNow, feed.clockSkew));
            }
        }
    }
    for (const KdsCancellationEntity &cancellation : order.liveCancellations())
        (void)kdsAmountLabel(cancellation.unit, cancellation.amount);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ApiResponse response = Fuzz::answer(200, Fuzz::bytes(data, size));
    KdsFeedDto dto;
    try {
        dto = KdsFeedDto::fromJson(response.body, KdsReadContext{.now = kNow, .path = {}});
    } catch (const KdsTypeError &) {
        return 0;
    }
    const KdsBoardFeed feed = KdsMapper::feedFromDto(dto, kNow);
    const QList<OrderEntity> shown = kdsFilterOrders(feed.orders, KdsBoardSettings::defaults());
    for (const OrderEntity &order : shown)
        drawTicket(order, feed);
    (void)balanceColumns(shown, 4, [](const OrderEntity &order) { return kdsTicketHeightEstimate(order, 1.0); });
    for (const KdsLineRow &row : buildKdsLineFeed(feed.orders))
        (void)row.key();
    return 0;
}
