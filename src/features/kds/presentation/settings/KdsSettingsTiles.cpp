/*
 * Turns the edited settings copies into rows for the dialog's models, and turns a tapped row's
 * value back into the setting it names. Everything is static and keeps no state: the builders read
 * a draft and return a fresh list, and the reverse lookups search the same constant arrays the
 * builders walk, so what is shown and what is accepted stay in step. Keys carry a prefix per
 * group, because the models identify rows by key, while values are the bare names.
 */
#include "KdsSettingsTiles.h"

#include "features/kds/domain/rules/KdsStationColors.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"

#include <algorithm>


namespace {

// Shown for a station without a name and for a count that is not known yet.
const QString kDash = QStringLiteral("—");

// A missing key or a value that is not a string gives an empty string. A numeric id such as 7
// therefore counts as no id, and stations() skips that entry.
QString textOf(const QJsonObject &station, const QString &key)
{
    const QJsonValue value = station.value(key);
    return value.isString() ? value.toString() : QString();
}

// The flag serves as the tile's value, as the end of its key and as the name flagOf() and
// withDetailToggled() compare with.
struct FlagTile {
    const char *flag;
    const char *labelKey;
};

// The order here is the order of the tiles. A flag added here also needs a branch in flagOf(),
// which would otherwise show the state of showNote, and one in withDetailToggled(), which would
// otherwise return nothing.
constexpr FlagTile kDetailTiles[] = {
    {"showPlace", "set_show_place"},         {"showLabel", "set_show_label"},
    {"showGuestCount", "set_show_guests"},   {"showWaiter", "set_show_waiter"},
    {"showCustomer", "set_show_customer"},   {"showNote", "set_show_note"},
};

// Any flag not matched above the last line reads as showNote, so this function cannot tell whether
// a flag exists; withDetailToggled() makes that check itself.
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

// The empty return after the switch is for a value outside the listed cases; a new order type
// needs a label here, an icon in iconOf() and a place in kServiceModes.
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

// Sets both the order of the tiles and the values serviceModeOf() accepts.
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

QList<KdsSettingsTile> KdsSettingsTiles::serviceModes(const KdsBoardSettings &draft)
{
    QList<KdsSettingsTile> tiles;
    for (OrderType type : kServiceModes)
        tiles.append({.key = QStringLiteral("kds-settings-mode-") + name(type),
                      .value = name(type),
                      .labelKey = labelKeyOf(type),
                      .icon = iconOf(type),
                      .selected = draft.serviceModes.contains(type)});
    return tiles;
}

QList<KdsSettingsTile> KdsSettingsTiles::details(const KdsBoardSettings &draft)
{
    QList<KdsSettingsTile> tiles;
    for (const FlagTile &tile : kDetailTiles)
        tiles.append({.key = QStringLiteral("kds-settings-detail-") + QLatin1String(tile.flag),
                      .value = QLatin1String(tile.flag),
                      .labelKey = QLatin1String(tile.labelKey),
                      .selected = flagOf(draft, QLatin1String(tile.flag))});
    return tiles;
}

// Sorting is a single choice: a tile is selected by equality with the draft's one itemSort, not by
// membership in a set as for service modes.
QList<KdsSettingsTile> KdsSettingsTiles::sorts(const KdsBoardSettings &draft)
{
    QList<KdsSettingsTile> tiles;
    for (KdsItemSort sort : kAllKdsItemSorts)
        tiles.append({.key = QStringLiteral("kds-settings-sort-") + name(sort),
                      .value = name(sort),
                      .labelKey = sortLabelKey(sort),
                      .selected = draft.itemSort == sort});
    return tiles;
}

// The count follows the saved selection and the tick follows the edited one. With counts {A: 3},
// saved [A, B] and edited [B, C], A shows 3 unticked, B shows 0 ticked and C shows a dash ticked.
QList<KdsSettingsTile> KdsSettingsTiles::stations(const QList<QJsonObject> &stations, const QMap<QString, int> &counts,
                                                  const QStringList &saved, const QStringList &edited)
{
    QList<KdsSettingsTile> tiles;
    for (const QJsonObject &station : stations) {
        const QString id = textOf(station, QStringLiteral("id"));
        // The id is both the tile's value and the unique part of its key, so an entry without one
        // could be neither told apart nor tapped.
        if (id.isEmpty())
            continue;
        const QString label = textOf(station, QStringLiteral("name"));
        // With no colour the square stays transparent, which hasSquare() reads as no square at
        // all.
        const std::optional<quint32> color = kdsSettingsStationColor(textOf(station, QStringLiteral("color")));
        tiles.append({.key = QStringLiteral("kds-settings-station-") + id,
                      .value = id,
                      .label = label.isEmpty() ? kDash : label,
                      .square = color ? QColor::fromRgba(*color) : QColor(Qt::transparent),
                      // The board loads only applied stations: others have no count yet.
                      .count = saved.contains(id) ? QString::number(counts.value(id, 0)) : kDash,
                      .selected = edited.contains(id)});
    }
    return tiles;
}

// The empty test is needed because std::all_of is true for an empty range, and a list without
// stations should not read as fully selected.
bool KdsSettingsTiles::allSelected(const QList<KdsSettingsTile> &tiles)
{
    return !tiles.isEmpty()
        && std::all_of(tiles.cbegin(), tiles.cend(), [](const KdsSettingsTile &tile) { return tile.selected; });
}

// Compares tile values with the saved ids and ignores the ticks, so a station counts as unapplied
// even when it is not selected. An empty list gives false.
bool KdsSettingsTiles::anyUnapplied(const QList<KdsSettingsTile> &tiles, const QStringList &saved)
{
    return std::any_of(tiles.cbegin(), tiles.cend(),
                       [&](const KdsSettingsTile &tile) { return !saved.contains(tile.value); });
}

// A status absent from counts shows 0, not a dash as an unapplied station does. fromRgba() keeps
// the alpha of the accent, and an accent with zero alpha would make hasSquare() false.
QList<KdsSettingsTile> KdsSettingsTiles::visibleStatuses(const KdsBoardSettings &draft,
                                                         const QMap<KitchenItemStatus, int> &counts)
{
    QList<KdsSettingsTile> tiles;
    for (KitchenItemStatus status : kVisibleStatuses)
        tiles.append({.key = QStringLiteral("kds-settings-status-") + wire(status),
                      .value = wire(status),
                      .labelKey = labelKeyOf(status),
                      .square = QColor::fromRgba(kdsStatusPalette(status).accent),
                      .count = QString::number(counts.value(status, 0)),
                      .selected = draft.visibleStatuses.contains(status)});
    return tiles;
}

// Values and labels are the same as those of the matching visible-status tiles; only the key
// prefix and the icon differ. The value alone does not say which group was tapped, so the caller
// has to pick recallableOf() or visibleStatusOf() accordingly.
QList<KdsSettingsTile> KdsSettingsTiles::recalls(const KdsBoardSettings &draft)
{
    QList<KdsSettingsTile> tiles;
    for (KitchenItemStatus status : kRecallableStatuses)
        tiles.append({.key = QStringLiteral("kds-settings-recall-") + wire(status),
                      .value = wire(status),
                      .labelKey = labelKeyOf(status),
                      .icon = QStringLiteral("undo"),
                      .selected = draft.recallableStatuses.contains(status)});
    return tiles;
}

// Each row copies the enabled state and volume of its channel, so a later edit of the settings
// shows only after the rows are built again.
QList<KdsSoundRow> KdsSettingsTiles::sounds(const KdsSoundSettings &sound)
{
    QList<KdsSoundRow> rows;
    for (AlertSound alert : kSoundRows) {
        const KdsSoundChannel &channel = sound.channel(alert);
        rows.append({.key = QStringLiteral("kds-settings-sound-") + KdsSoundSettings::keyOf(alert),
                     .value = KdsSoundSettings::keyOf(alert),
                     .labelKey = soundLabelKey(alert),
                     .enabled = channel.enabled,
                     .volume = channel.volume});
    }
    return rows;
}

// Compares with the same name() text serviceModes() puts into the tiles, so each offered value
// finds its type again. The match is exact, including case.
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

// Searches the shorter recall list, so the pending text gives nothing here although
// visibleStatusOf() accepts it.
std::optional<KitchenItemStatus> KdsSettingsTiles::recallableOf(const QString &wireText)
{
    for (KitchenItemStatus status : kRecallableStatuses)
        if (wire(status) == wireText)
            return status;
    return std::nullopt;
}

std::optional<KdsBoardSettings> KdsSettingsTiles::withDetailToggled(const KdsBoardSettings &draft, const QString &flag)
{
    // For an unknown flag this holds the opposite of showNote, but no branch below uses it and the
    // function returns nothing. For a known one, showWaiter being true gives a copy with
    // showWaiter false; the draft passed in is not changed.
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
