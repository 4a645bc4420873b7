// The office's report: its columns, times in ISO 8601 with the offset, CSV
// quoting, JSON, which days it takes, and what it says when there is no
// history or a damaged one.
#include "features/history/data/KdsHistoryDatabase.h"
#include "features/history/data/KdsHistoryReport.h"

#include "HistoryEvents.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace HistoryEvents;
using K = KdsHistoryEventKind;

namespace {

// One run's result. Holding both streams as strings lets a test check that nothing reached the one
// that should stay silent.
struct Printed {
    // Starts at -1, which is neither of the codes the tests expect (0 for a report, 1 for an
    // unreadable history), so a default cannot pass for a result.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the report inside the test process, with two strings standing in for standard output and
// standard error.
Printed print(const QString &path, const KdsHistoryReport::Options &options)
{
    Printed p;
    QTextStream out(&p.out);
    QTextStream err(&p.err);
    p.exitCode = KdsHistoryReport::run(path, options, out, err);
    // The streams write through pointers into p, so whatever they still hold has to reach the
    // strings before p is handed back.
    out.flush();
    err.flush();
    return p;
}

// A CSV line split at its separators, quotes honoured.
QStringList fields(const QString &line)
{
    // One pass with a single state, inside quotes or outside. For "o,""2""" the first quote opens
    // the field, the comma is kept as text, each doubled quote adds one quote and the last quote
    // closes it, which gives o,"2".
    QStringList out;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // This has to be tested before the closing quote below: a doubled quote is one literal
            // quote, and the extra ++i steps over its second half.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so the loop never adds it. An empty line therefore gives
    // one empty field, not none.
    out << field;
    return out;
}

} // namespace

// All tests read one database file that is written once up front. None of them changes it, so they
// can run singly or in any order.
class TstHistoryReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test; if a check fails here, the tests are not run.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("p.sqlite"));
        // The writing connection is local, so it is gone before a report opens the same file.
        KdsHistoryDatabase db(m_path, KdsHistoryDatabase::Mode::readWrite);
        QVERIFY(db.open());
        // The id holds a comma and quotes, and the product name below adds a line break: the
        // characters that would break a row written without quoting.
        KdsHistoryEvent odd = seen("o,\"2\"", noonPlus(60), noonPlus(61));
        odd.orderNumber = 42;
        // Only the line of this order becomes ready; the ticket itself gets no ready event and so
        // stays without a lateness verdict.
        KdsHistoryEvent oddLine = line(K::lineReady, odd.orderId, odd.firedAt, noonPlus(70), "l9");
        oddLine.productName = QStringLiteral("Osh, \"special\"\nlarge");
        // o1 is fired at 12:00, shown at 12:00:30, started at 12:01, ready at 12:25 and served at
        // 12:26. The last ticket is fired 1440 minutes before noon, which puts it on 13 March.
        QVERIFY(db.write({seen("o1", noonPlus(0), noonPlus(0.5)), ticket(K::bumpStart, "o1", noonPlus(0), noonPlus(1), {}, "Aziz"),
                          line(K::lineStarted, "o1", noonPlus(0), noonPlus(1), "l1"),
                          line(K::lineReady, "o1", noonPlus(0), noonPlus(25), "l1"),
                          ticket(K::ready, "o1", noonPlus(0), noonPlus(25)),
                          ticket(K::served, "o1", noonPlus(0), noonPlus(26), {}, "Aziz"), odd, oddLine,
                          seen("yesterday", noonPlus(-24 * 60), noonPlus(-24 * 60))}));
    }

    void dayAndFormatWords_data()
    {
        // An empty expected day stands for text that must be refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("day");
        QTest::newRow("date") << "2026-03-01" << "2026-03-01";
        QTest::newRow("today") << "today" << "2026-03-14";
        QTest::newRow("Yesterday") << "Yesterday" << "2026-03-13";
        // Well formed but not in the calendar, so checking the pattern of digits alone would not
        // be enough.
        QTest::newRow("no such day") << "2026-02-30" << "";
        QTest::newRow("month 13") << "2026-13-01" << "";
        QTest::newRow("other order") << "14.03.2026" << "";
        QTest::newRow("short") << "2026-3-1" << "";
        QTest::newRow("empty") << "" << "";
    }
    void dayAndFormatWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, day);
        const std::optional<QDate> parsed = KdsHistoryReport::parseDay(text, QDate(2026, 3, 14));
        // A refused day becomes an empty string here, so one column can state both outcomes.
        QCOMPARE(parsed ? parsed->toString(Qt::ISODate) : QString(), day);
        QCOMPARE(KdsHistoryReport::parseFormat("CSV"), std::optional(KdsHistoryReport::Format::csv));
        QCOMPARE(KdsHistoryReport::parseFormat("json"), std::optional(KdsHistoryReport::Format::json));
        QVERIFY(!KdsHistoryReport::parseFormat("xlsx"));
    }

    void isoTimesCarryTheOffset()
    {
        // The tests run in Tashkent's zone (+05:00 all year).
        QCOMPARE(KdsHistoryReport::isoTime(noonPlus(0)), "2026-03-14T12:00:00+05:00");
    }

    void csvRowsUnderTheirColumns()
    {
        // Both bounds are inclusive: the same date twice takes that one whole day.
        const Printed p = print(m_path, {.from = QDate(2026, 3, 14), .to = QDate(2026, 3, 14), .format = KdsHistoryReport::Format::csv});
        QCOMPARE(p.exitCode, 0);
        QVERIFY(p.err.isEmpty());
        QStringList lines;
        // Records end in CRLF; a quoted field may hold a bare LF.
        for (const QString &l : p.out.split("\r\n", Qt::SkipEmptyParts))
            lines << l;
        // The line break inside the odd product name is a bare LF, so splitting at CRLF keeps that
        // record in one piece.
        QCOMPARE(lines.size(), 3); // header and today's two tickets
        const QStringList header = fields(lines[0]);
        QCOMPARE(header, KdsHistoryReport::columns());
        QCOMPARE(header.first(), "order_id");
        QCOMPARE(header.last(), "lines");
        const QStringList row = fields(lines[1]);
        QCOMPARE(row.size(), header.size());
        // Cells are found by header name, so apart from order_id first and lines last these checks
        // do not depend on column positions.
        const auto col = [&](const QStringList &r, const char *name) { return r.value(header.indexOf(name)); };
        QCOMPARE(col(row, "order_id"), "o1");
        QCOMPARE(col(row, "fired_at"), "2026-03-14T12:00:00+05:00");
        QCOMPARE(col(row, "shown_at"), "2026-03-14T12:00:30+05:00");
        QCOMPARE(col(row, "started_at"), "2026-03-14T12:01:00+05:00");
        QCOMPARE(col(row, "ready_at"), "2026-03-14T12:25:00+05:00");
        // Counted from the fire at 12:00:00 to 12:25:00, 25 x 60 seconds. Counting from when it
        // was shown would give 1470.
        QCOMPARE(col(row, "time_to_ready_s"), "1500");
        QCOMPARE(col(row, "late"), "1");
        QCOMPARE(col(row, "served_by"), "Aziz");
        QCOMPARE(col(row, "served_by_id"), "id-Aziz");
        // The start bump at 12:01 fills started_at only; it does not count as bumping the ticket
        // off.
        QCOMPARE(col(row, "bumped_at"), "");
        QCOMPARE(col(row, "undos"), "0");
        QCOMPARE(col(row, "stations"), "hot");
        QCOMPARE(col(row, "lines"),
                 "Dish l1 x2 (started 2026-03-14T12:01:00+05:00, ready 2026-03-14T12:25:00+05:00)");
        // Separators, quotes and line breaks in the data stay inside their field.
        const QStringList odd = fields(lines[2]);
        // An unquoted comma in the id or the product name would make this row longer than the
        // header.
        QCOMPARE(odd.size(), header.size());
        QCOMPARE(col(odd, "order_id"), "o,\"2\"");
        QCOMPARE(col(odd, "order_number"), "42");
        QVERIFY(col(odd, "lines").startsWith("Osh, \"special\"\nlarge x2"));
        // The ticket never became ready, so the cell is empty rather than 0, which would claim it
        // was on time.
        QCOMPARE(col(odd, "late"), "");
    }

    void jsonHasTheSameKeys()
    {
        // With neither bound set, the report takes the whole history.
        const Printed p = print(m_path, {.from = std::nullopt, .to = std::nullopt,
                                         .format = KdsHistoryReport::Format::json});
        QCOMPARE(p.exitCode, 0);
        QJsonParseError error{};
        const QJsonArray rows = QJsonDocument::fromJson(p.out.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(rows.size(), 3); // every day
        // Rows come oldest fire first, so yesterday's ticket leads.
        QCOMPARE(rows[0].toObject().value("order_id").toString(), "yesterday");
        const QJsonObject o1 = rows[1].toObject();
        // The equal count together with the loop below proves the same set of keys, with none
        // missing and none extra.
        QCOMPARE(o1.keys().size(), KdsHistoryReport::columns().size());
        for (const QString &column : KdsHistoryReport::columns())
            QVERIFY2(o1.contains(column), qPrintable(column));
        QCOMPARE(o1.value("late").toBool(), true);
        QCOMPARE(o1.value("time_to_ready_s").toInt(), 1500);
        // The key is present with a null value. A missing key would give an undefined value, for
        // which isNull() is false.
        QVERIFY(o1.value("bumped_at").isNull());
        QCOMPARE(o1.value("stations").toArray(), QJsonArray{"hot"});
        const QJsonObject line = o1.value("lines").toArray().first().toObject();
        QCOMPARE(line.value("product").toString(), "Dish l1");
        QCOMPARE(line.value("ready_at").toString(), "2026-03-14T12:25:00+05:00");
    }

    void daysAreWholeLocalDays_data()
    {
        // The file holds one ticket on 13 March and two on 14 March. An invalid QDate in a row
        // means that side is left open.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("rows");
        QTest::newRow("yesterday only") << QDate(2026, 3, 13) << QDate(2026, 3, 13) << 1;
        QTest::newRow("both days") << QDate(2026, 3, 13) << QDate(2026, 3, 14) << 3;
        QTest::newRow("from today on") << QDate(2026, 3, 14) << QDate() << 2;
        QTest::newRow("up to yesterday") << QDate() << QDate(2026, 3, 13) << 1;
        QTest::newRow("a day with nothing") << QDate(2026, 3, 1) << QDate(2026, 3, 1) << 0;
    }
    void daysAreWholeLocalDays()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, rows);
        KdsHistoryReport::Options options;
        // An invalid date must leave the option unset; passing it on would be a bound, not the
        // absence of one.
        if (from.isValid())
            options.from = from;
        if (to.isValid())
            options.to = to;
        options.format = KdsHistoryReport::Format::json;
        const Printed p = print(m_path, options);
        QCOMPARE(QJsonDocument::fromJson(p.out.toUtf8()).array().size(), rows);
    }

    void noHistoryIsAnEmptyReport()
    {
        // Default options print CSV, so an absent history still gives a header line that a
        // spreadsheet can open.
        const Printed p = print(m_dir.filePath("none.sqlite"), {});
        QCOMPARE(p.exitCode, 0);
        QCOMPARE(p.out, KdsHistoryReport::columns().join(',') + "\r\n");
        QVERIFY2(p.err.contains("no history recorded yet"), qPrintable(p.err));
        // Asking for a report must not create the database it failed to find.
        QVERIFY(!QFile::exists(m_dir.filePath("none.sqlite")));
    }

    void damagedHistoryIsAnError()
    {
        const QString path = m_dir.filePath("garbage.sqlite");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two 4096-byte blocks of the letter z, which do not begin with the header SQLite
        // requires.
        file.write(QByteArray(8192, 'z'));
        file.close();
        const Printed p = print(path, {});
        QCOMPARE(p.exitCode, 1);
        // Not even the header is printed, unlike for a missing file, so damage cannot be taken for
        // a quiet day.
        QVERIFY(p.out.isEmpty());
        QVERIFY2(p.err.startsWith("kds: cannot read the history " + path), qPrintable(p.err));
        // Read-only: the file is as it was, never moved aside.
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).size(), 8192);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

int main(int argc, char *argv[])
{
    // Set before the application exists and before any local time is worked out, because the zone
    // may be read once and kept. The expected +05:00 texts and the day boundaries depend on it,
    // which is why this test has its own main().
    qputenv("TZ", "Asia/Tashkent");
    QCoreApplication app(argc, argv);
    TstHistoryReport test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_history_report.moc"
