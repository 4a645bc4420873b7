#pragma once

#include "features/kds/domain/entities/KdsEnums.h"
#include "features/kds/domain/rules/KdsLineRules.h"
#include "features/kds/presentation/store/KdsIdListModel.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

class KdsBoardSettings;

// A small box after a feed row's name; the tone names the token its text is
// drawn in.
struct KdsLineFeedTag {
    enum class Tone { muted, secondary, primary };
    QString text;
    Tone tone = Tone::primary;

    bool operator==(const KdsLineFeedTag &) const = default;
};

// One row of the line feed as the view draws it.
struct KdsLineFeedEntry {
    QString key; // the ticket's id, "/", the line's id
    QString lineId;
    QString orderId;
    KitchenItemStatus status = KitchenItemStatus::pending;
    QString quantity; // "2×", "0.35 kg"
    QString name;
    QList<KdsLineFeedTag> tags;
    QString note;    // the ticket's note, when the settings show it
    QString context; // "Hall 2 · #57"
    bool foreign = false;
    bool busy = false;

    // Only lines of this station run a timer: from the line's own fire time,
    // else its ticket's, against the target of the ticket's service mode.
    bool timed = false;
    QDateTime timerStart;
    int targetMinutes = 0;
    QString timerText;
    bool timerCritical = false;

    bool operator==(const KdsLineFeedEntry &) const = default;
};

// What a feed row shows for a line, texts in the current language; the timer
// is left for kdsUpdateLineTimer.
KdsLineFeedEntry kdsLineFeedEntry(const KdsLineRow &row, bool busy, const KdsBoardSettings &settings,
                                  int targetMinutes);

// The timer text and colour at this instant; whether they changed. Give `now`
// in UTC: a local time is converted through the time zone on every call.
bool kdsUpdateLineTimer(KdsLineFeedEntry &entry, const QDateTime &now, std::chrono::microseconds clockSkew);

// The line feed for QML, applied by row key: a line that moves in the order
// moves its row, and a clock tick touches the timer roles only.
class KdsLineFeedModel : public KdsIdListModel<KdsLineFeedEntry> {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        LineIdRole,
        OrderIdRole,
        StatusRole,
        QuantityRole,
        AccentRole,
        NameRole,
        TagsRole,
        NoteRole,
        ContextRole,
        ForeignRole,
        BusyRole,
        TimedRole,
        TimerTextRole,
        TimerCriticalRole,
    };

    using KdsIdListModel::KdsIdListModel;

    void setEntries(const QList<KdsLineFeedEntry> &entries) { apply(entries); }
    void updateTimers(const QDateTime &now, std::chrono::microseconds clockSkew);
    const KdsLineFeedEntry *find(const QString &key) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowId(const KdsLineFeedEntry &entry) const override { return entry.key; }
};
