#include "KdsSettingsTiles.h"

#include "features/kds/domain/rules/KdsStationColors.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"

#include <QColor>
#include <QVariantMap>

namespace {

const QString kDash = QStringLiteral("—");

QString textOf(const QJsonObject &station, const QString &key)
{
    const QJsonValue value = station.value(key);
    return value.isString() ? value.toString() : QString();
}

struct FlagTile {
    const char *flag;
    const char *labelKey;
};

constexpr FlagTile kDetailTiles[] = {
    {"showPlace", "set_show_place"},         {"showLabel", "set_show_label"},
    {"showGuestCount", "set_show_guests"},   {"showWaiter", "set_show_waiter"},
    {"showCustomer", "set_show_customer"},   {"showNote", "set_show_note"},
};

bool flagOf(const KdsBoardSettings &s, const QString &flag)
{
    if (flag == QLatin1String("showPlace"))
        return s.showPlace;
    if (flag == QLatin1String("showLabel"))
        return s.showLabel;
    if (flag == QLatin1String("showGuestCount"))
        return s.showGuestCount;
    if (flag == QLatin1String("showWaiter"))
        return s.showWaiter;
    if (flag == QLatin1String("showCustomer"))
        return s.showCustomer;
    return s.showNote;
}

QString labelKeyOf(OrderType type)
{
    switch (type) {
    case OrderType::dineIn: return QStringLiteral("kds_type_dine_in");
    case OrderType::takeaway: return QStringLiteral("kds_type_takeaway");
    case OrderType::delivery: return QStringLiteral("kds_type_delivery");
    }
    return {};
}

QString iconOf(OrderType type)
{
    switch (type) {
    case OrderType::dineIn: return QStringLiteral("restaurant");
    case OrderType::takeaway: return QStringLiteral("takeout_dining");
    case OrderType::delivery: return QStringLiteral("delivery_dining");
    }
    return {};
}

QString labelKeyOf(KitchenItemStatus status)
{
    switch (status) {
    case KitchenItemStatus::pending: return QStringLiteral("kds_item_pending");
    case KitchenItemStatus::cooking: return QStringLiteral("kds_item_cooking");
    case KitchenItemStatus::ready: return QStringLiteral("kds_item_ready");
    }
    return {};
}

QString sortLabelKey(KdsItemSort sort)
{
    switch (sort) {
    case KdsItemSort::firedAt: return QStringLiteral("set_sort_fired");
    case KdsItemSort::name: return QStringLiteral("set_sort_name");
    case KdsItemSort::status: return QStringLiteral("set_sort_status");
    }
    return {};
}

constexpr OrderType kServiceModes[] = {OrderType::dineIn, OrderType::takeaway, OrderType::delivery};
constexpr KitchenItemStatus kVisibleStatuses[] = {KitchenItemStatus::pending, KitchenItemStatus::cooking,
                                                  KitchenItemStatus::ready};
// A line never steps back from waiting, so it is never offered.
constexpr KitchenItemStatus kRecallableStatuses[] = {KitchenItemStatus::cooking, KitchenItemStatus::ready};

QString soundLabelKey(AlertSound sound)
{
    switch (sound) {
    case AlertSound::newTicket: return QStringLiteral("set_sound_new");
    case AlertSound::urgent: return QStringLiteral("set_sound_urgent");
    case AlertSound::overdue: return QStringLiteral("set_sound_overdue");
    }
    return {};
}

// As the dialog lists them: the everyday one first.
constexpr AlertSound kSoundRows[] = {AlertSound::newTicket, AlertSound::urgent, AlertSound::overdue};

} // namespace

QVariantList KdsSettingsTiles::serviceModes(const KdsBoardSettings &draft)
{
    QVariantList tiles;
    for (OrderType type : kServiceModes)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-mode-") + name(type)},
            {QStringLiteral("value"), name(type)},
            {QStringLiteral("labelKey"), labelKeyOf(type)},
            {QStringLiteral("icon"), iconOf(type)},
            {QStringLiteral("selected"), draft.serviceModes.contains(type)},
        });
    return tiles;
}

QVariantList KdsSettingsTiles::details(const KdsBoardSettings &draft)
{
    QVariantList tiles;
    for (const FlagTile &tile : kDetailTiles)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-detail-") + QLatin1String(tile.flag)},
            {QStringLiteral("value"), QLatin1String(tile.flag)},
            {QStringLiteral("labelKey"), QLatin1String(tile.labelKey)},
            {QStringLiteral("selected"), flagOf(draft, QLatin1String(tile.flag))},
        });
    return tiles;
}

QVariantList KdsSettingsTiles::sorts(const KdsBoardSettings &draft)
{
    QVariantList tiles;
    for (KdsItemSort sort : kAllKdsItemSorts)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-sort-") + name(sort)},
            {QStringLiteral("value"), name(sort)},
            {QStringLiteral("labelKey"), sortLabelKey(sort)},
            {QStringLiteral("selected"), draft.itemSort == sort},
        });
    return tiles;
}

QVariantList KdsSettingsTiles::stations(const QList<QJsonObject> &stations, const QMap<QString, int> &counts,
                                        const QStringList &saved, const QStringList &edited)
{
    QVariantList tiles;
    for (const QJsonObject &station : stations) {
        const QString id = textOf(station, QStringLiteral("id"));
        if (id.isEmpty())
            continue;
        const QString label = textOf(station, QStringLiteral("name"));
        const std::optional<quint32> color = kdsSettingsStationColor(textOf(station, QStringLiteral("color")));
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-station-") + id},
            {QStringLiteral("value"), id},
            {QStringLiteral("label"), label.isEmpty() ? kDash : label},
            {QStringLiteral("color"), color ? QVariant(QColor::fromRgba(*color)) : QVariant(QString())},
            // The board loads only applied stations: others have no count yet.
            {QStringLiteral("count"), saved.contains(id) ? QString::number(counts.value(id, 0)) : kDash},
            {QStringLiteral("selected"), edited.contains(id)},
        });
    }
    return tiles;
}

bool KdsSettingsTiles::allSelected(const QVariantList &tiles)
{
    if (tiles.isEmpty())
        return false;
    for (const QVariant &tile : tiles)
        if (!tile.toMap().value(QStringLiteral("selected")).toBool())
            return false;
    return true;
}

bool KdsSettingsTiles::anyUnapplied(const QVariantList &tiles, const QStringList &saved)
{
    for (const QVariant &tile : tiles)
        if (!saved.contains(tile.toMap().value(QStringLiteral("value")).toString()))
            return true;
    return false;
}

QVariantList KdsSettingsTiles::visibleStatuses(const KdsBoardSettings &draft, const QMap<KitchenItemStatus, int> &counts)
{
    QVariantList tiles;
    for (KitchenItemStatus status : kVisibleStatuses)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-status-") + wire(status)},
            {QStringLiteral("value"), wire(status)},
            {QStringLiteral("labelKey"), labelKeyOf(status)},
            {QStringLiteral("color"), QColor::fromRgba(kdsStatusPalette(status).accent)},
            {QStringLiteral("count"), QString::number(counts.value(status, 0))},
            {QStringLiteral("selected"), draft.visibleStatuses.contains(status)},
        });
    return tiles;
}

QVariantList KdsSettingsTiles::recalls(const KdsBoardSettings &draft)
{
    QVariantList tiles;
    for (KitchenItemStatus status : kRecallableStatuses)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-recall-") + wire(status)},
            {QStringLiteral("value"), wire(status)},
            {QStringLiteral("labelKey"), labelKeyOf(status)},
            {QStringLiteral("icon"), QStringLiteral("undo")},
            {QStringLiteral("selected"), draft.recallableStatuses.contains(status)},
        });
    return tiles;
}

QVariantList KdsSettingsTiles::sounds(const KdsSoundSettings &sound)
{
    QVariantList rows;
    for (AlertSound alert : kSoundRows) {
        const KdsSoundChannel &channel = sound.channel(alert);
        rows.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-sound-") + KdsSoundSettings::keyOf(alert)},
            {QStringLiteral("value"), KdsSoundSettings::keyOf(alert)},
            {QStringLiteral("labelKey"), soundLabelKey(alert)},
            {QStringLiteral("enabled"), channel.enabled},
            {QStringLiteral("volume"), channel.volume},
        });
    }
    return rows;
}

std::optional<OrderType> KdsSettingsTiles::serviceModeOf(const QString &value)
{
    for (OrderType type : kServiceModes)
        if (name(type) == value)
            return type;
    return std::nullopt;
}

std::optional<KitchenItemStatus> KdsSettingsTiles::visibleStatusOf(const QString &wireText)
{
    for (KitchenItemStatus status : kVisibleStatuses)
        if (wire(status) == wireText)
            return status;
    return std::nullopt;
}

std::optional<KitchenItemStatus> KdsSettingsTiles::recallableOf(const QString &wireText)
{
    for (KitchenItemStatus status : kRecallableStatuses)
        if (wire(status) == wireText)
            return status;
    return std::nullopt;
}

std::optional<KdsBoardSettings> KdsSettingsTiles::withDetailToggled(const KdsBoardSettings &draft, const QString &flag)
{
    const bool next = !flagOf(draft, flag);
    if (flag == QLatin1String("showPlace"))
        return draft.copyWith({.showPlace = next});
    if (flag == QLatin1String("showLabel"))
        return draft.copyWith({.showLabel = next});
    if (flag == QLatin1String("showGuestCount"))
        return draft.copyWith({.showGuestCount = next});
    if (flag == QLatin1String("showWaiter"))
        return draft.copyWith({.showWaiter = next});
    if (flag == QLatin1String("showCustomer"))
        return draft.copyWith({.showCustomer = next});
    if (flag == QLatin1String("showNote"))
        return draft.copyWith({.showNote = next});
    return std::nullopt;
}
