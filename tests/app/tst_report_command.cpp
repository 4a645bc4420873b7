// `kds --report`: its options on the command line, and the real binary
// printing the history of a preference file, read-only, beside a writer.
#include "CommandLine.h"

#include "features/history/data/KdsHistoryDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kDefault = QStringLiteral("/home/kitchen/.config/tarlon-kds/preferences.json");
// A fixed day handed to parse(), so "today" and "yesterday" mean 2026-03-14 and 2026-03-13
// whenever the test runs.
const QDate kToday(2026, 3, 14);

// The build folder comes from KDS_BINARY_DIR. If that is unset the path becomes /bin/kds, and
// realBinary() prints the path when no file is there.
QString binary()
{
    return qEnvironmentVariable("KDS_BINARY_DIR") + QStringLiteral("/bin/kds");
}

// Result of one call of the program. An exitCode of -1 means that it did not start, did not finish
// in time or crashed, so it can't be mistaken for the 0 and 2 expected below.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// An order's first event, shown at the moment it was fired. The target of 15 minutes is what later
// decides whether the order was late.
KdsHistoryEvent seen(const QString &orderId, const QDateTime &fired)
{
    KdsHistoryEvent e;
    e.kind = KdsHistoryEventKind::seen;
    e.orderId = orderId;
    e.firedAt = fired.toMSecsSinceEpoch();
    e.at = e.firedAt;
    e.orderNumber = 17;
    e.serviceMode = QStringLiteral("TAKEAWAY");
    e.channel = QStringLiteral("TELEGRAM");
    e.stations = {QStringLiteral("hot")};
    e.targetMinutes = 15;
    return e;
}

// Copies the seen event, so order id and firing time match and both events describe the same
// ticket. The cast makes the multiplication 64-bit; 18 minutes give 1,080,000 ms.
KdsHistoryEvent ready(const KdsHistoryEvent &seenEvent, int afterMinutes)
{
    KdsHistoryEvent e = seenEvent;
    e.kind = KdsHistoryEventKind::ready;
    e.at = seenEvent.firedAt + qint64(afterMinutes) * 60'000;
    return e;
}

} // namespace

class TstReportCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expected"); // from..to/format, or a piece of the error
        // With no dates both ends stay open, and CSV is the default format: nothing, "..",
        // nothing, "-csv".
        QTest::newRow("everything, CSV") << QStringList{"--report"} << true << "..-csv";
        QTest::newRow("one day") << QStringList{"--report", "--from", "2026-03-01", "--to", "2026-03-01"} << true
                                 << "2026-03-01..2026-03-01-csv";
        // Also covers the --name=value spelling and a format in capitals, which comes back as
        // json.
        QTest::newRow("yesterday, JSON") << QStringList{"--report", "--from=yesterday", "--to=yesterday", "--format=JSON"}
                                         << true << "2026-03-13..2026-03-13-json";
        QTest::newRow("from today on") << QStringList{"--report", "--from", "today"} << true << "2026-03-14..-csv";
        // Well formed, but not a day in the calendar.
        QTest::newRow("no such day") << QStringList{"--report", "--from", "2026-02-30"} << false
                                     << "--from '2026-02-30' is not a date";
        QTest::newRow("day first") << QStringList{"--report", "--to", "14.03.2026"} << false
                                   << "give YYYY-MM-DD (e.g. 2026-03-14), today or yesterday";
        QTest::newRow("unknown format") << QStringList{"--report", "--format", "xlsx"} << false
                                        << "--format 'xlsx' is not known; give csv or json";
        QTest::newRow("backwards") << QStringList{"--report", "--from", "2026-03-14", "--to", "2026-03-01"} << false
                                   << "--from 2026-03-14 is after --to 2026-03-01";
        QTest::newRow("a day without the report") << QStringList{"--from", "today"} << false
                                                  << "--from belongs to --report";
        QTest::newRow("with a reset") << QStringList{"--report", "--reset"} << false << "do not go together";
        QTest::newRow("date missing") << QStringList{"--report", "--from"} << false << "from";
    }
    void parse()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, accepted);
        QFETCH(QString, expected);
        // The first entry is the program's name, as in argv; the options follow it.
        const CommandLine line = CommandLine::parse(QStringList{"kds"} + options, kDefault, kToday);
        if (!accepted) {
            QCOMPARE(line.action(), CommandLine::Action::Fail);
            QVERIFY2(line.error().contains(expected), qPrintable(line.error()));
            // A refused command line has no report options worth comparing, so the row ends here.
            return;
        }
        QCOMPARE(line.action(), CommandLine::Action::Report);
        const auto &r = line.reportOptions();
        // Folds both dates and the format into one string. A missing date leaves its side empty,
        // so "from today on" becomes "2026-03-14..-csv".
        const QString got = (r.from ? r.from->toString(Qt::ISODate) : QString()) + ".."
            + (r.to ? r.to->toString(Qt::ISODate) : QString()) + "-"
            + (r.format == KdsHistoryReport::Format::json ? "json" : "csv");
        QCOMPARE(got, expected);
        // The report looks for the history that belongs to the default preference file, as no
        // other file was named.
        QCOMPARE(line.historyPath(), KdsHistoryDatabase::pathFor(kDefault));
    }

    // The order of the steps matters: the empty report has to run before the writer creates the
    // database, and the CSV and JSON reports run while another connection holds an uncommitted
    // ticket.
    void realBinary()
    {
        QVERIFY2(QFile::exists(binary()), qPrintable(binary()));
        QTemporaryDir home;
        const auto run = [&](const QStringList &args) {
            QProcess kds;
            // Starts from the full environment, so that settings such as library paths survive,
            // then replaces what would lead to the user's own files or display.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_CONFIG_HOME", home.filePath("config"));
            env.insert("XDG_DATA_HOME", home.filePath("data"));
            env.insert("TZ", "Asia/Tashkent");
            // No display at all: the report needs none.
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
            // A plugin name that doesn't exist: a program that created a QGuiApplication would
            // abort here, so exit code 0 shows that the report manages without one.
            env.insert("QT_QPA_PLATFORM", "none-such");
            kds.setProcessEnvironment(env);
            kds.start(binary(), args);
            Run r;
            // On a timeout or a failed start the untouched Run is returned, and its -1 fails the
            // caller's check.
            if (!kds.waitForFinished(20'000))
                return r;
            r.exitCode = kds.exitStatus() == QProcess::NormalExit ? kds.exitCode() : -1;
            r.out = QString::fromUtf8(kds.readAllStandardOutput());
            r.err = QString::fromUtf8(kds.readAllStandardError());
            return r;
        };

        // Nothing recorded yet: the header alone, and why.
        const Run empty = run({"--report"});
        QCOMPARE(empty.exitCode, 0);
        // The explanation goes to stderr, so stdout remains valid CSV even when there are no rows.
        QCOMPARE(empty.out, KdsHistoryReport::columns().join(',') + "\r\n");
        QVERIFY2(empty.err.contains("no history recorded yet"), qPrintable(empty.err));
        // Asking for a report must not create the database as a side effect.
        QVERIFY(!QFile::exists(home.filePath("data/tarlon-kds/preferences.sqlite")));

        // The display's history: what the writer committed, not what it holds open.
        const QString path = home.filePath("data/tarlon-kds/preferences.sqlite");
        KdsHistoryDatabase writer(path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(writer.open());
        const QDateTime tenToNoon(QDate(2026, 3, 14), QTime(11, 50));
        const KdsHistoryEvent fired = seen("ord-1", tenToNoon);
        QVERIFY(writer.write({fired, ready(fired, 18)}));
        // Two days earlier and never ready. The CSV report for 14 March has to leave it out, while
        // the JSON report without dates has to include it.
        const KdsHistoryEvent old = seen("ord-0", tenToNoon.addDays(-2));
        QVERIFY(writer.write({old}));
        // A connection with a name of its own, separate from the writer's, so that its transaction
        // stays open while the program reads.
        QSqlDatabase open = QSqlDatabase::addDatabase("QSQLITE", "open-transaction");
        open.setDatabaseName(path);
        QVERIFY(open.open());
        QSqlQuery pending(open);
        // IMMEDIATE takes the write lock at once rather than at the first change, so the reports
        // run beside a writer that really holds it.
        QVERIFY(pending.exec("BEGIN IMMEDIATE"));
        // This firing time is 11:50 on 14 March in Tashkent, inside the day asked for below. Only
        // the missing commit keeps the ticket out, so reading it by mistake would add a row.
        QVERIFY(pending.exec("INSERT INTO tickets (order_id, fired_at, shown_at) VALUES ('uncommitted', 1773471000000, 0)"));

        const Run csv = run({"--report", "--from", "2026-03-14", "--to", "2026-03-14"});
        QCOMPARE(csv.exitCode, 0);
        QVERIFY2(csv.err.isEmpty(), qPrintable(csv.err));
        const QStringList lines = csv.out.split("\r\n", Qt::SkipEmptyParts);
        // The header and ord-1: the date range drops ord-0, and the open transaction hides the
        // third ticket.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], KdsHistoryReport::columns().join(','));
        const QStringList row = lines[1].split(',');
        const QStringList header = KdsHistoryReport::columns();
        // Cells are looked up by column name, so the order of the columns may change. An unknown
        // name gives index -1 and an empty value, which fails the comparison.
        QCOMPARE(row.value(header.indexOf("order_id")), "ord-1");
        QCOMPARE(row.value(header.indexOf("service_mode")), "TAKEAWAY");
        QCOMPARE(row.value(header.indexOf("channel")), "TELEGRAM");
        QCOMPARE(row.value(header.indexOf("fired_at")), "2026-03-14T11:50:00+05:00");
        QCOMPARE(row.value(header.indexOf("ready_at")), "2026-03-14T12:08:00+05:00");
        // Fired at 11:50 and ready at 12:08 makes 18 minutes, or 1080 seconds; that is over the
        // target of 15 minutes, hence late.
        QCOMPARE(row.value(header.indexOf("time_to_ready_s")), "1080");
        QCOMPARE(row.value(header.indexOf("late")), "1");

        const Run json = run({"--report", "--format", "json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        // The oldest ticket comes first, although ord-1 was written before ord-0.
        QCOMPARE(rows[0].toObject().value("order_id").toString(), "ord-0");
        QVERIFY(pending.exec("COMMIT")); // the writer was never in the report's way

        // Another screen's file keeps another history.
        const Run left = run({"--report", "--config", home.filePath("config/left.json")});
        QCOMPARE(left.exitCode, 0);
        QVERIFY(left.err.contains(home.filePath("data/tarlon-kds/left.sqlite")));

        const Run wrongDay = run({"--report", "--from", "2026-13-01"});
        QCOMPARE(wrongDay.exitCode, 2);
        // Errors leave stdout empty, so a redirected report never holds an error message in place
        // of data.
        QVERIFY(wrongDay.out.isEmpty());
        QVERIFY2(wrongDay.err.startsWith("kds: --from '2026-13-01' is not a date") && wrongDay.err.contains("kds --help"),
                 qPrintable(wrongDay.err));
        const Run wrongFormat = run({"--report", "--format", "xml"});
        QCOMPARE(wrongFormat.exitCode, 2);
        QVERIFY2(wrongFormat.err.contains("--format 'xml' is not known"), qPrintable(wrongFormat.err));

        // The query and the handle have to let go first, since removeDatabase() warns about a
        // connection that is still in use.
        pending.finish();
        open.close();
        open = QSqlDatabase();
        QSqlDatabase::removeDatabase("open-transaction");
    }
};

int main(int argc, char *argv[])
{
    // The history is written here and read by kds in one zone: Tashkent's, +05:00 all year.
    qputenv("TZ", "Asia/Tashkent");
    // Created after TZ is set, so local times are Tashkent's from the start. The application
    // object is also what Qt needs to load the SQLite driver plugin.
    QCoreApplication app(argc, argv);
    TstReportCommand test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_report_command.moc"
