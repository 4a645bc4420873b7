/*
 * Turns a kitchen line into a row entry ready for display and serves such entries to QML by role.
 * kdsLineFeedEntry() fills all but the timer text and its urgency; kdsUpdateLineTimer() adds
 * these, so it has to run before a timed entry is shown. The same function then serves each clock
 * tick through updateTimers(), and its result tells whether the row looks different.
 */
#include "KdsLineFeedModel.h"

#include "core/l10n/AppLocalizations.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QColor>
#include <QVariantMap>

namespace {

// Makes a missing, an empty and a blank text the same, so callers need a single isEmpty() test.
QString trimmed(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

QString l10n(const char *key)
{
    return AppLocalizations::tr(QString::fromLatin1(key));
}

QString toneName(KdsLineFeedTag::Tone tone)
{
    switch (tone) {
    case KdsLineFeedTag::Tone::muted: return QStringLiteral("muted");
    case KdsLineFeedTag::Tone::secondary: return QStringLiteral("secondary");
    case KdsLineFeedTag::Tone::primary: break;
    }
    return QStringLiteral("primary");
}

} // namespace

// Tags are appended in a fixed order: other station, takeaway, combo, added later. A line can
// carry several of them at once.
KdsLineFeedEntry kdsLineFeedEntry(const KdsLineRow &row, bool busy, const KdsBoardSettings &settings,
                                  int targetMinutes)
{
    const OrderItemEntity &line = row.item;
    KdsLineFeedEntry entry;
    entry.key = row.key();
    entry.lineId = line.id;
    entry.orderId = row.orderId;
    entry.status = line.status;
    entry.quantity = kdsQuantityPrefix(line.unit, line.amount);
    entry.name = line.productName;
    entry.foreign = line.routing == KdsRouting::other;
    entry.busy = busy;

    using Tone = KdsLineFeedTag::Tone;
    if (entry.foreign)
        entry.tags.append({l10n("kds_item_foreign"), Tone::muted});
    if (line.takeaway)
        entry.tags.append({l10n("kds_item_takeaway"), Tone::secondary});
    // The instance id decides whether a line belongs to a combo. A blank combo name only swaps the
    // tag for the general label, and a name without an id gives no tag.
    if (!trimmed(line.comboInstanceId).isEmpty()) {
        const QString combo = trimmed(line.comboName);
        entry.tags.append({combo.isEmpty() ? l10n("kds_item_combo") : combo, Tone::primary});
    }
    if (kdsShowsAddedTag(line, row.isLateAddition))
        entry.tags.append({l10n("kds_item_added"), Tone::primary});

    if (settings.showNote)
        entry.note = trimmed(row.orderNote);
    // Order 42 at "Table 5" reads "Table 5 · #42"; with places switched off or a blank place it is
    // just "#42".
    entry.context = QStringLiteral("#%1").arg(row.orderNumber);
    const QString place = trimmed(row.place);
    if (settings.showPlace && !place.isEmpty())
        entry.context = place + QStringLiteral(" · ") + entry.context;

    // Lines of other stations get no timer. For the rest the line's own fire time goes before the
    // order's, so a line fired later is not shown as waiting since the first one.
    entry.timed = !entry.foreign;
    if (entry.timed) {
        // In UTC: a local time goes through the time zone on every tick.
        entry.timerStart = (line.firedAt ? *line.firedAt : row.orderFiredAt).toUTC();
        entry.targetMinutes = targetMinutes;
    }
    return entry;
}

// Returns true only when the visible text or the urgency changed. An untimed entry is left
// untouched, as its start time was not set.
bool kdsUpdateLineTimer(KdsLineFeedEntry &entry, const QDateTime &now, std::chrono::microseconds clockSkew)
{
    if (!entry.timed)
        return false;
    const auto elapsed = kdsElapsed(entry.timerStart, now, clockSkew);
    const QString text = kdsTimerLabel(elapsed, entry.targetMinutes);
    // A ready line keeps its timer but is never urgent any more.
    const bool critical = entry.status != KitchenItemStatus::ready
                          && kdsUrgencyFor(elapsed, entry.targetMinutes) == KdsUrgency::critical;
    // Elapsed time differs at nearly each tick, but the label may not; comparing what is shown
    // keeps unchanged rows quiet.
    if (text == entry.timerText && critical == entry.timerCritical)
        return false;
    entry.timerText = text;
    entry.timerCritical = critical;
    return true;
}

void KdsLineFeedModel::updateTimers(const QDateTime &now, std::chrono::microseconds clockSkew)
{
    // Converted once here rather than for each row; the start times are already in UTC.
    const QDateTime utc = now.toUTC();
    // Only the two timer roles are named as changed, so the other texts of a row need not be read
    // again.
    changeEach([&](KdsLineFeedEntry &entry) { return kdsUpdateLineTimer(entry, utc, clockSkew); },
               {TimerTextRole, TimerCriticalRole});
}

// Searches from the front and returns null when the key is gone. The pointer refers to the model's
// own storage and must not be kept across a change of the rows.
const KdsLineFeedEntry *KdsLineFeedModel::find(const QString &key) const
{
    for (const KdsLineFeedEntry &entry : rows())
        if (entry.key == key)
            return &entry;
    return nullptr;
}

QVariant KdsLineFeedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const KdsLineFeedEntry &e = rows().at(index.row());
    switch (role) {
    case KeyRole: return e.key;
    case LineIdRole: return e.lineId;
    case OrderIdRole: return e.orderId;
    // Status goes out as its wire text, and the accent colour below derives from the same field,
    // so a status change affects both roles.
    case StatusRole: return wire(e.status);
    case QuantityRole: return e.quantity;
    case AccentRole: return QColor::fromRgba(kdsStatusPalette(e.status).accent);
    case NameRole: return e.name;
    // Each tag becomes a map of text and tone name, which QML can read without knowing the C++
    // type.
    case TagsRole: {
        QVariantList tags;
        for (const KdsLineFeedTag &tag : e.tags)
            tags.append(QVariantMap{{QStringLiteral("text"), tag.text}, {QStringLiteral("tone"), toneName(tag.tone)}});
        return tags;
    }
    case NoteRole: return e.note;
    case ContextRole: return e.context;
    case ForeignRole: return e.foreign;
    case BusyRole: return e.busy;
    case TimedRole: return e.timed;
    case TimerTextRole: return e.timerText;
    case TimerCriticalRole: return e.timerCritical;
    default: return {};
    }
}

QHash<int, QByteArray> KdsLineFeedModel::roleNames() const
{
    // Delegates bind to these names, so renaming one breaks them. A new role needs an entry here
    // as well as a case in data().
    return {{KeyRole, "key"},
            {LineIdRole, "lineId"},
            {OrderIdRole, "orderId"},
            {StatusRole, "status"},
            {QuantityRole, "quantity"},
            {AccentRole, "accent"},
            {NameRole, "name"},
            {TagsRole, "tags"},
            {NoteRole, "note"},
            {ContextRole, "context"},
            {ForeignRole, "foreign"},
            {BusyRole, "busy"},
            {TimedRole, "timed"},
            {TimerTextRole, "timerText"},
            {TimerCriticalRole, "timerCritical"}};
}
