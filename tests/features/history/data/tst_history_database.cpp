// The history file itself: what a ticket's events leave in its row and its
// lines, a file reopened, a damaged one moved aside with one warning, a
// newer one left alone, and old tickets pruned.
#include "features/history/data/KdsHistoryDatabase.h"

#include "HistoryEvents.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace HistoryEvents;
using K = KdsHistoryEventKind;

// Test table columns travel through QMetaType, so the types used by readyAndLateFollowStepsBack
// are declared to it.
Q_DECLARE_METATYPE(QList<KdsHistoryEvent>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
// Keeps warnings of the kds.history category for the tests to count and hands everything else to
// the handler that was there before, so Qt Test still gets its own messages. A kept warning does
// not show up in the test log.
void captureWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("kds.history"))
        g_warnings << message;
    else if (g_previous)
        g_previous(type, context, message);
}

// The fire time shared by most tickets here. Together with the order id it identifies a ticket, so
// events meant for one row must all carry it.
const qint64 kFired = noonPlus(0);

// Started, ready, served by Aziz, undone, served again by Malika.
QList<KdsHistoryEvent> lifecycle()
{
    // Times are minutes after firing. Ready at 12 against a target of 20 is in time; the serving
    // at 14 is undone at 14.1, the ticket is seen again at 14.2, and the serving at 15 is the one
    // that stands.
    return {seen("o1", kFired, noonPlus(0.5)),
            ticket(K::bumpStart, "o1", kFired, noonPlus(1), {}, "Aziz"),
            line(K::lineStarted, "o1", kFired, noonPlus(1.5), "l1"),
            line(K::lineReady, "o1", kFired, noonPlus(12), "l1"),
            ticket(K::ready, "o1", kFired, noonPlus(12)),
            ticket(K::bumpReady, "o1", kFired, noonPlus(12.5), {}, "Aziz"),
            ticket(K::left, "o1", kFired, noonPlus(14)),
            ticket(K::served, "o1", kFired, noonPlus(14), {}, "Aziz"),
            ticket(K::undo, "o1", kFired, noonPlus(14.1), "served", "Aziz"),
            seen("o1", kFired, noonPlus(14.2)),
            ticket(K::left, "o1", kFired, noonPlus(15)),
            ticket(K::served, "o1", kFired, noonPlus(15), {}, "Malika")};
}

} // namespace

// The tests share one temporary folder and one path, so each depends on init and cleanup to begin
// without a history file and without old warnings.
class TstHistoryDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        g_warnings.clear();
        g_previous = qInstallMessageHandler(captureWarnings);
        QVERIFY(m_dir.isValid());
        // The folders below the temporary one are not created here, so open() in readWrite mode
        // has to make them.
        m_path = m_dir.filePath(QStringLiteral("data/tarlon-kds/left.sqlite"));
    }
    void cleanup()
    {
        qInstallMessageHandler(g_previous);
        // Removes the whole folder and not just the file, which also takes the -wal and -shm files
        // and any copy moved aside, so the next test or data row starts from nothing.
        QDir(m_dir.filePath("data")).removeRecursively();
    }

    // One write carries the whole lifecycle, so its events have to be applied in list order: the
    // undo can only take back a serving that is already in the row.
    void aTicketsEventsMakeItsRow()
    {
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY2(db.open(), qPrintable(db.error()));
        QVERIFY2(db.write(lifecycle()), qPrintable(db.error()));
        const QList<KdsTicketHistory> rows = db.tickets(noonPlus(-60), noonPlus(60), true);
        QCOMPARE(rows.size(), 1);
        const KdsTicketHistory &t = rows[0];
        QCOMPARE(t.orderId, "o1");
        QCOMPARE(t.orderNumber, 41);
        QCOMPARE(t.serviceMode, "DINE_IN");
        QCOMPARE(t.channel, "OWN");
        QCOMPARE(t.stations, QStringList{"hot"});
        QCOMPARE(t.targetMinutes, 20);
        QCOMPARE(t.firedAt, kFired);
        QCOMPARE(t.shownAt, noonPlus(0.5)); // the first sight, not the return
        QCOMPARE(t.startedAt, std::optional(noonPlus(1)));
        QCOMPARE(t.readyAt, std::optional(noonPlus(12)));
        QCOMPARE(t.bumpedAt, std::optional(noonPlus(12.5)));
        // Still Aziz at 12.5, because the undo named "served" and so left the earlier bump alone.
        QCOMPARE(t.bumpedBy, "Aziz");
        QCOMPARE(t.servedAt, std::optional(noonPlus(15)));
        QCOMPARE(t.servedBy, "Malika");
        QCOMPARE(t.servedById, "id-Malika");
        // The ticket left at 14, came back at 14.2 and left again at 15; the last departure
        // counts.
        QCOMPARE(t.leftAt, std::optional(noonPlus(15)));
        QCOMPARE(t.undos, 1);
        QCOMPARE(t.recalls, 0);
        QCOMPARE(t.late, std::optional(false));
        QCOMPARE(t.lines.size(), 1);
        QCOMPARE(t.lines[0].lineId, "l1");
        QCOMPARE(t.lines[0].productName, "Dish l1");
        QCOMPARE(t.lines[0].quantity, 2.0);
        QCOMPARE(t.lines[0].startedAt, std::optional(noonPlus(1.5)));
        QCOMPARE(t.lines[0].readyAt, std::optional(noonPlus(12)));
        QCOMPARE(t.lines[0].stepsBack, 0);
    }

    // Lateness compares the ready time with the 20 minute target that the test's seen event sets.
    // An empty late means there is no verdict, which is not the same as false.
    void readyAndLateFollowStepsBack_data()
    {
        QTest::addColumn<QList<KdsHistoryEvent>>("events");
        QTest::addColumn<std::optional<qint64>>("readyAt");
        QTest::addColumn<std::optional<bool>>("late");
        QTest::addColumn<int>("stepsBack");
        const QString l = QStringLiteral("l1");
        QTest::newRow("ready late") << QList<KdsHistoryEvent>{line(K::lineReady, "o1", kFired, noonPlus(25), l),
                                                              ticket(K::ready, "o1", kFired, noonPlus(25))}
                                    << std::optional(noonPlus(25)) << std::optional(true) << 0;
        // The step back at 11 takes away the ready time of 10, and with it the verdict; the line
        // remembers one step back.
        QTest::newRow("stepped back: neither ready nor late")
            << QList<KdsHistoryEvent>{line(K::lineReady, "o1", kFired, noonPlus(10), l),
                                      ticket(K::ready, "o1", kFired, noonPlus(10)),
                                      line(K::lineBack, "o1", kFired, noonPlus(11), l, "COOKING"),
                                      ticket(K::back, "o1", kFired, noonPlus(11))}
            << std::optional<qint64>() << std::optional<bool>() << 1;
        // Ready at 10 would have been in time, but the ready time that stands is 22, and 22 is
        // over 20.
        QTest::newRow("back, then ready again: the last time counts")
            << QList<KdsHistoryEvent>{line(K::lineReady, "o1", kFired, noonPlus(10), l),
                                      ticket(K::ready, "o1", kFired, noonPlus(10)),
                                      line(K::lineBack, "o1", kFired, noonPlus(11), l, "COOKING"),
                                      ticket(K::back, "o1", kFired, noonPlus(11)),
                                      line(K::lineReady, "o1", kFired, noonPlus(22), l),
                                      ticket(K::ready, "o1", kFired, noonPlus(22))}
            << std::optional(noonPlus(22)) << std::optional(true) << 1;
        // The detail "rollback" marks the difference: the line is no longer ready, yet its
        // stepsBack stays 0.
        QTest::newRow("a refused action rolled back is no step back")
            << QList<KdsHistoryEvent>{line(K::lineReady, "o1", kFired, noonPlus(10), l),
                                      line(K::lineBack, "o1", kFired, noonPlus(10), l, "rollback")}
            << std::optional<qint64>() << std::optional<bool>() << 0;
        // With no ready event, the serving at 8 also supplies the ready time, and 8 is within the
        // target.
        QTest::newRow("served without being seen ready: done when served")
            << QList<KdsHistoryEvent>{ticket(K::served, "o1", kFired, noonPlus(8), {}, "Aziz")}
            << std::optional(noonPlus(8)) << std::optional(false) << 0;
        // Ready at 30 would be late; cancelling drops the verdict but keeps the ready time.
        QTest::newRow("cancelled: never late")
            << QList<KdsHistoryEvent>{ticket(K::ready, "o1", kFired, noonPlus(30)),
                                      ticket(K::cancelled, "o1", kFired, noonPlus(31))}
            << std::optional(noonPlus(30)) << std::optional<bool>() << 0;
    }
    void readyAndLateFollowStepsBack()
    {
        QFETCH(QList<KdsHistoryEvent>, events);
        QFETCH(std::optional<qint64>, readyAt);
        QFETCH(std::optional<bool>, late);
        QFETCH(int, stepsBack);
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(db.open());
        // Gives the ticket its target first. Without it there would be nothing to measure lateness
        // against.
        QVERIFY(db.write({seen("o1", kFired, kFired)}));
        // One event per transaction, as the board publishes them.
        for (const KdsHistoryEvent &e : events)
            QVERIFY2(db.write({e}), qPrintable(db.error()));
        const KdsTicketHistory t = db.tickets(noonPlus(-1), noonPlus(1), true).value(0);
        QCOMPARE(t.readyAt, readyAt);
        QCOMPARE(t.late, late);
        // The rows for the served and the cancelled ticket have no line events, so a missing line
        // counts as 0 steps back.
        QCOMPARE(t.lines.isEmpty() ? 0 : t.lines[0].stepsBack, stepsBack);
    }

    void aTicketFirstMetByALaterEventIsStillRecorded()
    {
        // A file started over while the board ran: its tickets come by their next event.
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(db.open());
        QVERIFY2(db.write({ticket(K::served, "o9", kFired, noonPlus(9), {}, "Aziz")}), qPrintable(db.error()));
        // The window of one minute around noon finds a ticket first shown at minute 9, so the
        // range goes by fire time and not by when it was shown.
        const KdsTicketHistory t = db.tickets(noonPlus(-1), noonPlus(1), false).value(0);
        QCOMPARE(t.orderId, "o9");
        // No seen event came, so the time of the first event known stands in for the first sight.
        QCOMPARE(t.shownAt, noonPlus(9));
        QCOMPARE(t.servedBy, "Aziz");
        QVERIFY(t.serviceMode.isEmpty() && t.stations.isEmpty());
    }

    // The detail of a recall names the step it takes back: "ready" clears the bump and its cook,
    // "served" clears the serving and its cook. Each adds to recalls and leaves undos alone.
    void undoAndRecallTakeBackWhatTheyUndo()
    {
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(db.open());
        QVERIFY(db.write({seen("o1", kFired, kFired), ticket(K::bumpReady, "o1", kFired, noonPlus(5), {}, "Aziz"),
                          ticket(K::recall, "o1", kFired, noonPlus(6), "ready", "Aziz"),
                          ticket(K::served, "o1", kFired, noonPlus(7), {}, "Aziz"),
                          ticket(K::recall, "o1", kFired, noonPlus(8), "served", "Aziz")}));
        const KdsTicketHistory t = db.tickets(noonPlus(-1), noonPlus(1), false).value(0);
        QCOMPARE(t.recalls, 2);
        QCOMPARE(t.undos, 0);
        QVERIFY(!t.bumpedAt && t.bumpedBy.isEmpty());
        QVERIFY(!t.servedAt && t.servedBy.isEmpty());
    }

    // A row belongs to an order id and a fire time together. A second sight of the same pair adds
    // to the row and keeps the first shownAt; another fire time opens a second row.
    void aTicketSeenAgainKeepsItsRowAndGainsStations()
    {
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(db.open());
        QVERIFY(db.write({seen("o1", kFired, noonPlus(1), {"hot"}), ticket(K::left, "o1", kFired, noonPlus(2))}));
        QVERIFY(db.write({seen("o1", kFired, noonPlus(3), {"cold"})}));
        // The same order id fired at another time is another ticket (a new day's "ord-1").
        QVERIFY(db.write({seen("o1", noonPlus(60), noonPlus(61))}));
        const QList<KdsTicketHistory> rows = db.tickets(noonPlus(-1), noonPlus(120), false);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].shownAt, noonPlus(1));
        // Merged without loss and sorted: "cold" arrived second but stands first.
        QCOMPARE(rows[0].stations, (QStringList{"cold", "hot"}));
        QVERIFY(!rows[0].leftAt); // on the board again
    }

    void reopenedFileKeepsItsHistory()
    {
        {
            // The inner block destroys the first connection, so the next one reads what really
            // reached the file.
            KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
            QVERIFY(db.open());
            QVERIFY(db.write(lifecycle()));
        }
        KdsHistoryDatabase again(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(again.open());
        QCOMPARE(again.schemaVersion(), KdsHistoryDatabase::kSchemaVersion);
        QCOMPARE(again.tickets(noonPlus(-1), noonPlus(1), true).value(0).servedBy, "Malika");
        // A display started again sees its tickets on the board again.
        QVERIFY(again.write({seen("o1", kFired, noonPlus(30)), ticket(K::served, "o1", kFired, noonPlus(31), {}, "Ali")}));
        const QList<KdsTicketHistory> rows = again.tickets(noonPlus(-1), noonPlus(1), true);
        // The new sight at 30 and the serving at 31 update the stored row: first shown stays at
        // 0.5, while Ali replaces Malika.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].shownAt, noonPlus(0.5));
        QCOMPARE(rows[0].servedBy, "Ali");
        QVERIFY(g_warnings.isEmpty());
    }

    void damagedFileIsMovedAsideOnce_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database at all") << "garbage";
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("a page overwritten") << "scribbled";
    }
    // Fills a history, damages the file while nobody has it open, then opens it again. Whatever
    // the damage, open() succeeds with an empty history, warns once and keeps the damaged file
    // under another name.
    void damagedFileIsMovedAsideOnce()
    {
        QFETCH(QString, damage);
        {
            KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
            QVERIFY(db.open());
            QList<KdsHistoryEvent> many;
            // Three hundred tickets with a line each make the file large enough to be cut or
            // overwritten in the middle.
            for (int i = 0; i < 300; ++i)
                many << seen(QStringLiteral("o%1").arg(i), noonPlus(i), noonPlus(i))
                     << line(K::lineReady, QStringLiteral("o%1").arg(i), noonPlus(i), noonPlus(i + 5), "l");
            QVERIFY(db.write(many));
            // The -wal file is deleted below, so the events have to be in the main file by then.
            QVERIFY(db.sync());
        }
        // With the side files gone, the next open has only the damaged main file to go by.
        QFile::remove(m_path + "-wal");
        QFile::remove(m_path + "-shm");
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray whole = file.readAll();
        // Half of more than 8192 bytes is at least 4096, so both kinds of damage in the middle
        // spare the first 4096 bytes, and the overwrite stays inside the file. In a file of 65,536
        // bytes it would cover 32,768 to 36,863.
        QVERIFY(whole.size() > 8192);
        if (damage == "garbage") {
            file.resize(0);
            file.write(QByteArray(4096, 'x'));
        } else if (damage == "truncated") {
            file.resize(whole.size() / 2);
        } else {
            file.seek(whole.size() / 2);
            file.write(QByteArray(4096, '\xAB'));
        }
        file.close();
        // Read before open(), which moves the file away from this path.
        const QByteArray damaged = [&] {
            QFile f(m_path);
            (void)f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY2(db.open(), qPrintable(db.error()));
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings[0].contains(m_path) && g_warnings[0].contains("moved to"), qPrintable(g_warnings[0]));
        // Kept for inspection, byte for byte, beside a fresh history that records.
        QVERIFY(db.movedAsidePath().startsWith(m_path + ".corrupt-"));
        QFile aside(db.movedAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged);
        // The window reaches past the last ticket, fired at minute 299, so an empty result means
        // that none was carried over.
        QVERIFY(db.tickets(noonPlus(-1), noonPlus(1000), false).isEmpty());
        QVERIFY(db.write({seen("new", kFired, kFired)}));
        QCOMPARE(db.integrityCheck(), "ok");
    }

    // A file written under a higher schema version is not damage: open() refuses it with an error,
    // and it stays where it is so that the program that wrote it can still use it.
    void aNewerHistoryIsLeftAlone()
    {
        {
            KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
            QVERIFY(db.open());
        }
        {
            // Qt wants no handle left when a connection is removed, so raw lives in a block of its
            // own that ends before removeDatabase.
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(m_path);
            QVERIFY(raw.open());
            // Raises the version SQLite keeps in the file header, which is all it takes to make
            // the history look newer.
            QVERIFY(QSqlQuery(raw).exec("PRAGMA user_version=99"));
            raw.close();
        }
        QSqlDatabase::removeDatabase("raw");
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(!db.open());
        QVERIFY2(db.error().contains("newer"), qPrintable(db.error()));
        QVERIFY(db.movedAsidePath().isEmpty());
        QVERIFY(QFile::exists(m_path));
    }

    void pruneForgetsOldTicketsAndTheirEvents()
    {
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(db.open());
        QVERIFY(db.write({seen("old", noonPlus(-3000), noonPlus(-3000)),
                          line(K::lineReady, "old", noonPlus(-3000), noonPlus(-2990), "l"),
                          seen("new", noonPlus(0), noonPlus(0)),
                          line(K::lineReady, "new", noonPlus(0), noonPlus(10), "l")}));
        // The limit is an hour before noon: "old", fired at -3000, goes and "new", fired at 0,
        // stays. The result counts tickets, so it is 1 although "old" had two events.
        QCOMPARE(db.prune(noonPlus(-60)), 1);
        const QList<KdsTicketHistory> rows = db.tickets(noonPlus(-5000), noonPlus(60), true);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].orderId, "new");
        QCOMPARE(rows[0].lines.size(), 1);
        // Through a second connection: the events went with their ticket.
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "count");
        raw.setDatabaseName(m_path);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec("SELECT COUNT(*) FROM events") && q.next());
        // Two events were written for "new" but one row is expected, so not every event written
        // leaves a row in this table. Rows of "old" still there would raise the count.
        QCOMPARE(q.value(0).toInt(), 1);
        // The query has to let go of its statement before the connection closes, and the handle is
        // then emptied so that removeDatabase finds the connection unused.
        q.finish();
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase("count");
    }

    // Opening for reading must not create a file. A missing one is an ordinary failure, without a
    // warning.
    void readOnlyNeedsAFile()
    {
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readOnly);
        QVERIFY(!db.open());
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(g_warnings.isEmpty());
    }

    void pathFollowsThePreferenceFile_data()
    {
        QTest::addColumn<QString>("preferences");
        QTest::addColumn<QString>("name");
        QTest::newRow("default") << "/home/k/.config/tarlon-kds/preferences.json" << "preferences.sqlite";
        QTest::newRow("left screen") << "/home/k/.config/tarlon-kds/left.json" << "left.sqlite";
        QTest::newRow("dotted name") << "/srv/kds/bar.v2.json" << "bar.v2.sqlite";
    }
    // Only the file name is taken from the preference path; the folder comes from XDG_DATA_HOME.
    // Just the last suffix is replaced, so "bar.v2.json" becomes "bar.v2.sqlite" and displays with
    // differently named preference files keep separate histories.
    void pathFollowsThePreferenceFile()
    {
        QFETCH(QString, preferences);
        QFETCH(QString, name);
        // Stays set for the rest of the process; the other tests pass their path directly and do
        // not depend on it.
        qputenv("XDG_DATA_HOME", "/var/lib/kitchen");
        QCOMPARE(KdsHistoryDatabase::pathFor(preferences), "/var/lib/kitchen/tarlon-kds/" + name);
    }

private:
    // Lives as long as the test object, so it is the cleanup after each test that empties it.
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TstHistoryDatabase)
#include "tst_history_database.moc"
