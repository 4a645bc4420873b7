// The station list answer, and the station colours the picker and the
// settings dialog read from it. Only a KdsTypeError may reject an answer.

#include "FuzzSupport.h"

#include "features/kds/data/KdsApiFailure.h"
#include "features/kds/data/KdsDtos.h"
#include "features/kds/domain/rules/KdsStationColors.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = Fuzz::bytes(data, size);
    const ApiResponse response = Fuzz::answer(200, raw);
    QList<QJsonObject> stations;
    try {
        stations = kdsGroupsFromJson(response.body, KdsReadContext{.now = {}, .path = QStringLiteral("groups")});
    } catch (const KdsTypeError &) {
    }
    for (const QJsonObject &station : stations) {
        const QString color = station.value(QStringLiteral("color")).toString();
        (void)kdsPickerStationColor(color);
        (void)kdsPickerStationDotColor(color);
        (void)kdsSettingsStationColor(color);
        (void)station.value(QStringLiteral("id")).toString();
        (void)station.value(QStringLiteral("name")).toString();
    }
    // The same bytes as the body of a refusal or a server error.
    (void)KdsApiFailure::fromApiError(Fuzz::serverError(Fuzz::answer(503, raw))).toString();
    return 0;
}
