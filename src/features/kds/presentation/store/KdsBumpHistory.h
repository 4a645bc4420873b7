#pragma once

#include "core/providers/AppContainer.h"
#include "features/kds/presentation/store/KdsBumpRecord.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class KdsBoardSettingsNotifier;
class KdsNotifier;

// The tickets this screen bumped or served in this session, newest first,
// one entry per ticket, at most kCapacity. Every bump the board store
// announces lands here, whichever control started it.
class KdsBumpHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 20;

    KdsBumpHistory(KdsNotifier &board, std::shared_ptr<KdsBoardSettingsNotifier> settings,
                   QObject *parent = nullptr);

    const QList<KdsBumpRecord> &records() const { return m_records; }
    const KdsBumpRecord *find(const QString &orderId) const;
    // The board settings allow stepping the ticket back from where it went.
    bool canRecall(const KdsBumpRecord &record) const;
    bool isRecalling(const QString &orderId) const { return m_recalling.contains(orderId); }

    // Brings the ticket back to the status it had before its bump; a recall
    // the settings forbid, or one already under way, sends nothing. On
    // success the entry leaves the list; a refusal keeps it and the board
    // shows the server's message. True when the server took it. `undo`: the
    // undo bar asked, not the list.
    QFuture<bool> recall(const QString &orderId, bool undo = false);

Q_SIGNALS:
    // A bump just landed (the undo bar shows it).
    void recorded(const KdsBumpRecord &record);
    // The list, or what may be recalled, changed.
    void changed();
    // The server took a recall of this bump.
    void recalled(const KdsBumpRecord &record, bool undo);

private:
    void add(const KdsBumpRecord &record);

    QPointer<KdsNotifier> m_board;
    std::shared_ptr<KdsBoardSettingsNotifier> m_settings;
    QList<KdsBumpRecord> m_records;
    QSet<QString> m_recalling;
};

// Rebuilt with the board store: a new server starts an empty list.
extern const Provider<KdsBumpHistory> kdsBumpHistoryProvider;
