#include "features/history/data/KdsHistoryStore.h"

#include "core/async/Scheduler.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "features/history/data/KdsHistoryDatabase.h"
#include "features/history/data/KdsHistoryLog.h"
#include "core/logging/TimingMarks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutex>
#include <QPointer>
#include <QWaitCondition>

// The store's thread: runs what is posted to it in order, and owns the
// connection there. A queue of its own rather than an event loop, so that
// what was posted is written even when the store goes after the
// application object (the end of a run).
class KdsHistoryWorker : public QThread {
public:
    // A worker not `enabled` never opens its file.
    KdsHistoryWorker(const QString &path, bool enabled) : m_path(path), m_enabled(enabled)
    {
        setObjectName(QStringLiteral("kds-history"));
    }

    void post(std::function<void()> task)
    {
        const QMutexLocker lock(&m_mutex);
        m_tasks.append(std::move(task));
        m_wake.wakeOne();
    }

    // Runs what was posted before, syncs, closes the file and ends.
    void finish()
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_finishing = true;
            m_wake.wakeOne();
        }
        wait();
    }

    // On the worker: the open database, or none.
    KdsHistoryDatabase *database()
    {
        return ensureOpen() ? m_db.get() : nullptr;
    }

    // On the worker. False once recording has stopped.
    bool write(const QList<KdsHistoryEvent> &events)
    {
        if (!ensureOpen() || m_stopped)
            return false;
        if (m_db->write(events))
            return true;
        // A file found damaged in use starts over, as one found so at start.
        if (m_db->lastFailureWasCorruption() && m_db->restartAfterCorruption() && m_db->write(events))
            return true;
        m_stopped = true;
        if (!m_db->hasWarned() || m_db->isOpen())
            qCWarning(lcHistory).noquote() << "history could not be written to" << m_db->path()
                                           << "(" + m_db->error() + "); recording stops, the board carries on";
        return false;
    }

protected:
    void run() override
    {
        if (m_enabled)
            m_db = std::make_unique<KdsHistoryDatabase>(m_path, KdsHistoryDatabase::Mode::readWrite);
        for (;;) {
            std::function<void()> task;
            {
                QMutexLocker lock(&m_mutex);
                while (m_tasks.isEmpty() && !m_finishing)
                    m_wake.wait(&m_mutex);
                if (m_tasks.isEmpty())
                    break;
                task = m_tasks.takeFirst();
            }
            task();
        }
        if (m_db && m_db->isOpen())
            (void)m_db->sync();
        m_db.reset();
    }

private:
    bool ensureOpen()
    {
        if (!m_db)
            return false;
        if (m_tried)
            return m_db->isOpen();
        m_tried = true;
        qCInfo(lcTiming).noquote() << "history opening" << TimingMarks::monotonicNs();
        const bool opened = m_db->open();
        qCInfo(lcTiming).noquote() << "history opened" << TimingMarks::monotonicNs();
        if (!opened) {
            m_stopped = true;
            // One warning: a damaged file moved aside has been told of already.
            if (!m_db->hasWarned())
                qCWarning(lcHistory).noquote() << "history database" << m_db->path() << "cannot be opened ("
                                                      + m_db->error() + "); nothing is recorded, the board carries on";
        }
        return m_db->isOpen();
    }

    const QString m_path;
    const bool m_enabled;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QList<std::function<void()>> m_tasks;
    bool m_finishing = false;
    std::unique_ptr<KdsHistoryDatabase> m_db;
    bool m_tried = false;
    bool m_stopped = false;
};

namespace {

// Answers reach the application thread, where the rest of the code expects them.
template <typename F>
void onAppThread(F f)
{
    // None left at the very end of a run: nobody waits for an answer then.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

} // namespace

KdsHistoryStore::KdsHistoryStore(const QString &path, Scheduler &scheduler, int keepDays, QObject *parent)
    : QObject(parent), m_path(path), m_scheduler(scheduler), m_keepDays(std::max(0, keepDays)),
      m_recording(m_keepDays > 0)
{
    m_worker = std::make_unique<KdsHistoryWorker>(path, m_keepDays > 0);
    m_worker->start(QThread::LowPriority);
    if (!isEnabled())
        return;
    // Opened and pruned at once, then once a day.
    (void)prune();
    m_pruneTimer = m_scheduler.startPeriodic(kPruneInterval, [this] { (void)prune(); });
}

KdsHistoryStore::~KdsHistoryStore()
{
    m_pruneTimer.reset();
    m_syncTimer.reset();
    // After every write asked before: those land first.
    m_worker->finish();
}

template <typename R>
QFuture<R> KdsHistoryStore::ask(std::function<R(KdsHistoryDatabase &)> work, R otherwise)
{
    Completer<R> done;
    m_worker->post([worker = m_worker.get(), work = std::move(work), otherwise = std::move(otherwise), done]() mutable {
        KdsHistoryDatabase *db = worker->database();
        R result = db ? work(*db) : std::move(otherwise);
        onAppThread([done, result = std::move(result)]() mutable { done.complete(std::move(result)); });
    });
    return done.future();
}

void KdsHistoryStore::record(QList<KdsHistoryEvent> events)
{
    if (events.isEmpty() || !m_recording)
        return;
    QPointer<KdsHistoryStore> self(this);
    m_worker->post([worker = m_worker.get(), events = std::move(events), self] {
        const bool written = worker->write(events);
        onAppThread([self, written] {
            if (!self)
                return;
            if (written) {
                Q_EMIT self->recorded();
            } else {
                self->m_recording = false;
            }
        });
    });
    scheduleSync();
}

void KdsHistoryStore::scheduleSync()
{
    if (m_syncTimer && m_syncTimer->isActive())
        return;
    m_syncTimer = m_scheduler.startOneShot(kSyncDelay, [this] {
        m_syncTimer.reset();
        (void)flush();
    });
}

QFuture<void> KdsHistoryStore::flush()
{
    Completer<void> done;
    m_worker->post([worker = m_worker.get(), done]() mutable {
        if (KdsHistoryDatabase *db = worker->database())
            (void)db->sync();
        onAppThread([done]() mutable { done.complete(); });
    });
    return done.future();
}

QFuture<KdsStripFigures> KdsHistoryStore::stripFigures(qint64 now)
{
    return ask<KdsStripFigures>([now](KdsHistoryDatabase &db) {
        const qint64 dayStart = kdsDayStart(QDateTime::fromMSecsSinceEpoch(now).date());
        return kdsStripFigures(db.recentTickets(dayStart, now - kKdsStripWindowMs), now);
    });
}

QFuture<KdsServiceReport> KdsHistoryStore::serviceReport(const QDate &today)
{
    return ask<KdsServiceReport>([today](KdsHistoryDatabase &db) {
        // The week before today up to its end: the days the screen compares.
        QList<KdsTicketHistory> tickets = db.tickets(kdsDayStart(today.addDays(-7)), kdsDayStart(today.addDays(-6)), true);
        tickets += db.tickets(kdsDayStart(today.addDays(-1)), kdsDayStart(today.addDays(1)), true);
        return kdsServiceReport(tickets, today);
    }, kdsServiceReport({}, today));
}

QFuture<QList<KdsTicketHistory>> KdsHistoryStore::tickets(qint64 from, qint64 to)
{
    return ask<QList<KdsTicketHistory>>([from, to](KdsHistoryDatabase &db) { return db.tickets(from, to, true); });
}

QFuture<int> KdsHistoryStore::prune()
{
    const qint64 before = kdsDayStart(m_scheduler.now().date().addDays(-m_keepDays));
    return ask<int>([before](KdsHistoryDatabase &db) { return db.prune(before); }, 0);
}

QFuture<QString> KdsHistoryStore::integrityCheck()
{
    return ask<QString>([](KdsHistoryDatabase &db) { return db.integrityCheck(); }, QStringLiteral("not open"));
}

const Provider<KdsHistoryStore> kdsHistoryProvider("kdsHistoryProvider", [](ProviderRef &ref) {
    auto preferences = ref.read(preferenceStoreProvider);
    auto scheduler = ref.read(schedulerProvider);
    const std::optional<int> stored = preferences->getInt(KdsHistoryStore::kKeepDaysKey);
    const int keepDays = stored && *stored >= 0 ? *stored : KdsHistoryStore::kDefaultKeepDays;
    // Deleted at once, not later: at the end of the run no event loop is left
    // to run a later deletion, and the last events must still reach the file.
    return std::shared_ptr<KdsHistoryStore>(
        new KdsHistoryStore(KdsHistoryDatabase::pathFor(preferences->filePath()), *scheduler, keepDays),
        [uses = HolderUses{preferences, scheduler}](KdsHistoryStore *store) { delete store; });
});
