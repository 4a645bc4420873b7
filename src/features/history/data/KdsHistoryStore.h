#pragma once

#include "core/async/Futures.h"
#include "core/providers/AppContainer.h"
#include "features/history/domain/KdsHistoryRecords.h"
#include "features/history/domain/KdsServiceFigures.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class KdsHistoryDatabase;
class KdsHistoryWorker;
class Scheduler;
class TimerHandle;

// The history's holder on the interface thread. One worker thread owns the
// database connection; everything here posts to it and returns at once, and
// answers come back on the application thread. A database that cannot be
// opened, or a disk that refuses a write, is logged once and leaves the
// board as it was: recording stops, reads answer empty.
class KdsHistoryStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultKeepDays = 90;
    // Days of history kept; 0 keeps none (nothing is recorded, no file made).
    static inline const QString kKeepDaysKey = QStringLiteral("kds.history.keepDays");
    // Committed events are synced this soon: a power cut loses at most this much.
    static constexpr std::chrono::milliseconds kSyncDelay{1'000};
    static constexpr std::chrono::milliseconds kPruneInterval{24 * 60 * 60 * 1000};

    KdsHistoryStore(const QString &path, Scheduler &scheduler, int keepDays = kDefaultKeepDays,
                    QObject *parent = nullptr);
    // Writes and syncs what was recorded, then closes the file.
    ~KdsHistoryStore() override;

    QString path() const { return m_path; }
    int keepDays() const { return m_keepDays; }
    bool isEnabled() const { return m_keepDays > 0; }
    bool isRecording() const { return m_recording; }

    // In one transaction, in the order given.
    void record(QList<KdsHistoryEvent> events);
    // Finishes once everything recorded before is on disk.
    QFuture<void> flush();
    QFuture<KdsStripFigures> stripFigures(qint64 now);
    QFuture<KdsServiceReport> serviceReport(const QDate &today);
    // Tickets fired in [from, to), with their lines.
    QFuture<QList<KdsTicketHistory>> tickets(qint64 from, qint64 to);
    // Forgets what is older than the days kept; how many tickets went.
    QFuture<int> prune();
    // "ok", or what SQLite's integrity check found.
    QFuture<QString> integrityCheck();

Q_SIGNALS:
    // Recorded events reached the file.
    void recorded();

private:
    // Runs work on the worker with the open database; `otherwise` when
    // there is none. The answer arrives on the application thread.
    template <typename R>
    QFuture<R> ask(std::function<R(KdsHistoryDatabase &)> work, R otherwise = R());
    void scheduleSync();

    QString m_path;
    Scheduler &m_scheduler;
    int m_keepDays;
    bool m_recording;
    std::unique_ptr<KdsHistoryWorker> m_worker;
    std::unique_ptr<TimerHandle> m_syncTimer;
    std::unique_ptr<TimerHandle> m_pruneTimer;
};

// The history of this preference file, kept for the whole run.
extern const Provider<KdsHistoryStore> kdsHistoryProvider;
