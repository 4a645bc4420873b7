// The history's holder: writes on its own thread in the order given, answers
// on this one, syncs within a second, prunes at start and once a day on the
// scheduler, follows the keep-days preference, and leaves the board alone
// when no file can be opened.
#include "features/history/data/KdsHistoryDatabase.h"
#include "features/history/data/KdsHistoryStore.h"

#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include "FakeScheduler.h"
#include "HistoryEvents.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace HistoryEvents;
using K = KdsHistoryEventKind;
using TestSupport::waitFor;

namespace {

// Global because a Qt message handler is a plain function and cannot carry a test object with it.
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
// Keeps the history's own warnings for the tests to count and passes everything else to the
// handler that was installed before.
void captureWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("kds.history"))
        g_warnings << message;
    else if (g_previous)
        g_previous(type, context, message);
}

// Blocks the test until the future is done. No answer ends the whole run, since going on with a
// default value could look like a genuine empty result.
template <typename T>
T answer(QFuture<T> future)
{
    if (!waitFor(future))
        qFatal("the history did not answer");
    // For a QFuture<void> there is no result to return, so that line must not even be compiled.
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// Reads the file through a connection of its own, past the store, so it shows what is really on
// disk. A file that cannot be opened gives an empty list.
QList<KdsTicketHistory> ticketsIn(const QString &path)
{
    KdsHistoryDatabase db(path, KdsHistoryDatabase::Mode::readOnly);
    return db.open() ? db.tickets(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), true)
                     : QList<KdsTicketHistory>{};
}

} // namespace

// Every test, and every data row, gets its own folder and an empty warning list from init().
class TstHistoryStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        g_warnings.clear();
        // Paired with cleanup(): were the handler left in place, the next init() would save
        // captureWarnings as its own predecessor and it would call itself without end.
        g_previous = qInstallMessageHandler(captureWarnings);
        m_dir = std::make_unique<QTemporaryDir>();
        // Only the temporary folder exists at this point; the tarlon-kds folder inside it has to
        // be made when the history is opened for writing.
        m_path = m_dir->filePath(QStringLiteral("tarlon-kds/p.sqlite"));
    }
    void cleanup()
    {
        qInstallMessageHandler(g_previous);
        m_dir.reset();
    }

    void recordsInOrderAndAnswersHere()
    {
        FakeScheduler clock(noon());
        KdsHistoryStore store(m_path, clock);
        // Counts one signal for each record() call, not for each event: the three calls below
        // carry four events.
        QSignalSpy recorded(&store, &KdsHistoryStore::recorded);
        store.record({seen("o1", noonPlus(-20), noonPlus(-19))});
        store.record({line(K::lineReady, "o1", noonPlus(-20), noonPlus(-2), "l1"),
                      ticket(K::ready, "o1", noonPlus(-20), noonPlus(-2))});
        store.record({ticket(K::served, "o1", noonPlus(-20), noonPlus(-1), {}, "Aziz")});
        // Asked without waiting for the writes. The question queues behind them, so the answer
        // already holds all three batches.
        const QList<KdsTicketHistory> rows = answer(store.tickets(noonPlus(-60), noonPlus(60)));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].readyAt, std::optional(noonPlus(-2)));
        QCOMPARE(rows[0].servedBy, "Aziz");
        QCOMPARE(rows[0].lines.size(), 1);
        // The signals are delivered through this thread's event loop, so it has to run until they
        // have arrived.
        QVERIFY(QTest::qWaitFor([&] { return recorded.size() == 3; }));

        const KdsStripFigures strip = answer(store.stripFigures(noonPlus(0)));
        QCOMPARE(strip.finishedRecently, 1);
        // Fired 20 minutes before noon and ready 2 minutes before it, which makes 18 minutes.
        QCOMPARE(strip.recentAverageMs, std::optional<qint64>(18 * 60'000));
        QCOMPARE(strip.finishedToday, 1);
        QCOMPARE(strip.lateToday, 0);

        const KdsServiceReport report = answer(store.serviceReport(noon().date()));
        QCOMPARE(report.today.total.tickets, 1);
        // The ticket was fired at 11:40, so it belongs to hour 11.
        QCOMPARE(report.today.hours[11].finished, 1);
        QCOMPARE(report.dishes.size(), 1);
        QCOMPARE(answer(store.integrityCheck()), "ok");
    }

    void syncedWithinASecond()
    {
        FakeScheduler clock(noon());
        KdsHistoryStore store(m_path, clock);
        // The file without its log is what a power cut could leave.
        const auto mainFileHolds = [&](const QString &orderId) {
            const QString copy = m_dir->filePath(QStringLiteral("copy.sqlite"));
            // QFile::copy() does not overwrite, so the copy from an earlier call has to go first.
            QFile::remove(copy);
            if (!QFile::copy(m_path, copy))
                return false;
            for (const KdsTicketHistory &t : ticketsIn(copy))
                if (t.orderId == orderId)
                    return true;
            return false;
        };
        // The queries for the range 0 to 1 in this test are barriers: their rows do not matter,
        // but once they answer, the worker has finished what was queued before them.
        store.record({seen("o1", noonPlus(0), noonPlus(0))});
        (void)answer(store.tickets(0, 1)); // written: the worker got to it
        QVERIFY(clock.pendingDelays().contains(1000));
        // One millisecond short of the delay, so the ticket may still be only in the log. The next
        // single millisecond brings the sync.
        clock.advance(999);
        (void)answer(store.tickets(0, 1));
        QVERIFY(!mainFileHolds("o1"));
        clock.advance(1);
        (void)answer(store.tickets(0, 1));
        QVERIFY(mainFileHolds("o1"));
    }

    void closingWritesWhatWasAsked()
    {
        {
            // Declared before the store, so it is destroyed after it.
            FakeScheduler clock(noon());
            KdsHistoryStore store(m_path, clock);
            // None of the fifty writes is waited for. Leaving the scope destroys the store, which
            // must finish its queue before it goes.
            for (int i = 0; i < 50; ++i)
                store.record({seen(QStringLiteral("o%1").arg(i), noonPlus(i), noonPlus(i))});
        }
        QCOMPARE(ticketsIn(m_path).size(), 50);
    }

    void prunesAtStartAndEveryDay()
    {
        FakeScheduler clock(noon());
        const qint64 day = 24LL * 60 * 60 * 1000;
        {
            // Written in a scope of its own, so this connection is closed before the store opens
            // the file.
            KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
            QVERIFY(db.open());
            // With 10 days kept, the ticket from 12 days ago is over the limit at the start and
            // the one from 9 days ago is not.
            QVERIFY(db.write({seen("gone", noonPlus(0) - 12 * day, 0), seen("kept", noonPlus(0) - 9 * day, 0),
                              seen("today", noonPlus(0), 0)}));
        }
        KdsHistoryStore store(m_path, clock, 10);
        const auto ids = [&] {
            QStringList out;
            for (const KdsTicketHistory &t : answer(store.tickets(0, noonPlus(10))))
                out << t.orderId;
            return out;
        };
        // The first question already finds the old ticket gone, so the pruning at start runs ahead
        // of any answer.
        QCOMPARE(ids(), (QStringList{"kept", "today"}));
        // Stops a millisecond before the daily run is due; nothing may change yet.
        clock.advance(KdsHistoryStore::kPruneInterval.count() - 1);
        QCOMPARE(ids(), (QStringList{"kept", "today"}));
        // A day on, and once more: "kept" is 10, then 11 days old.
        clock.advance(1);
        QCOMPARE(ids(), (QStringList{"kept", "today"}));
        clock.advance(KdsHistoryStore::kPruneInterval);
        QCOMPARE(ids(), (QStringList{"today"}));
    }

    void keepDaysAndPathComeFromThePreferenceFile_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("keepDays");
        // A null value means the key is never written. Only a stored 0 turns the history off; a
        // negative number or text falls back to 90 days.
        QTest::newRow("unset: 90 days") << QJsonValue() << 90;
        QTest::newRow("a week") << QJsonValue(7) << 7;
        QTest::newRow("none: history off") << QJsonValue(0) << 0;
        QTest::newRow("below none: the default") << QJsonValue(-3) << 90;
        QTest::newRow("not a number: the default") << QJsonValue("forever") << 90;
    }
    void keepDaysAndPathComeFromThePreferenceFile()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, keepDays);
        // Has to be set before the provider is read, so that the data path is worked out inside
        // the test's folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath("data")));
        FakeScheduler clock(noon());
        const auto prefs = PreferenceStore::open(m_dir->filePath(QStringLiteral("config/left.json")));
        if (stored.isDouble())
            (void)prefs->setInt(KdsHistoryStore::kKeepDaysKey, stored.toInt());
        else if (stored.isString())
            (void)prefs->setString(KdsHistoryStore::kKeepDaysKey, stored.toString());
        AppContainer container;
        // Both overrides go in before the read below, so the store is built on this test's
        // preferences and clock.
        container.overrideWith(preferenceStoreProvider, borrowHolder(*prefs));
        container.overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
        const auto store = container.read(kdsHistoryProvider);
        QCOMPARE(store->keepDays(), keepDays);
        QCOMPARE(store->isEnabled(), keepDays > 0);
        // The database takes its base name from the preference file: left.json leads to
        // left.sqlite.
        QCOMPARE(store->path(), m_dir->filePath(QStringLiteral("data/tarlon-kds/left.sqlite")));
    }

    void keptForNoDaysRecordsNothing()
    {
        FakeScheduler clock(noon());
        KdsHistoryStore store(m_path, clock, 0);
        QVERIFY(!store.isRecording());
        store.record({seen("o1", noonPlus(0), noonPlus(0))});
        // Queries and flush() still have to finish when the history is off, or their callers would
        // wait for ever.
        QVERIFY(answer(store.tickets(0, noonPlus(60))).isEmpty());
        (void)answer(store.flush());
        QVERIFY(!QFile::exists(m_path));
        // With nothing to sync or prune, no timer may be left running either.
        QCOMPARE(clock.activeTimerCount(), 0);
        QVERIFY(g_warnings.isEmpty());
    }

    void noFileNoRecordingOneWarning()
    {
        // A file where the folder should be: nothing can be created there.
        QFile blocker(m_dir->filePath(QStringLiteral("tarlon-kds")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakeScheduler clock(noon());
        KdsHistoryStore store(m_path, clock);
        // Five failed records, yet a single warning is expected: the failure is reported once, not
        // for each write.
        for (int i = 0; i < 5; ++i)
            store.record({seen(QStringLiteral("o%1").arg(i), noonPlus(i), noonPlus(i))});
        QVERIFY(answer(store.tickets(0, noonPlus(60))).isEmpty());
        QCOMPARE(answer(store.stripFigures(noonPlus(0))), KdsStripFigures{});
        // The store learns of the failure from its worker only once this thread's event loop runs,
        // so the state is waited for rather than read at once.
        QVERIFY(QTest::qWaitFor([&] { return !store.isRecording(); }));
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings[0].contains("cannot be opened") && g_warnings[0].contains("the board carries on"),
                 qPrintable(g_warnings[0]));
    }

private:
    // Held by pointer so that cleanup() can delete the folder and init() can make a fresh one for
    // the next test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TstHistoryStore)
#include "tst_history_store.moc"
