// Log line format, the URL path-segment encoder, the API client's URL joining
// and background work handed back to the application thread.
#include "core/async/Background.h"
#include "core/logging/Log.h"
#include "core/logging/TimingMarks.h"
#include "core/network/ApiClient.h"
#include "core/network/UrlPath.h"

#include <QTest>
#include <QThread>

#include <ctime>

// QtTest runs each _data() slot first and then the test of the same name once per row, so a new
// case needs only a new row.
class TestCoreBasics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logLine_data();
    void logLine();
    void fineIsHiddenInfoShown();
    void timingNotesOnlyWhileSwitchedOn();
    void pathSegment_data();
    void pathSegment();
    void dotSegments_data();
    void dotSegments();
    void joinUrl_data();
    void joinUrl();
    void backgroundWorkAnswersOnTheAppThread();
    void backgroundFailureKeepsItsType();
};

void TestCoreBasics::logLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("kds.api") << "✗ PATCH /api/v1/kds/orders/1: refused"
                             << "[WARNING] kds.api: ✗ PATCH /api/v1/kds/orders/1: refused";
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray("kds.ws") << "WS connect attempt #1 → ws://h/ws"
                          << "[INFO] kds.ws: WS connect attempt #1 → ws://h/ws";
    // The names differ from Qt's own: debug messages print as FINE and critical ones as SEVERE.
    QTest::newRow("fine") << int(QtDebugMsg) << QByteArray("kds.api") << "→ GET /x" << "[FINE] kds.api: → GET /x";
    QTest::newRow("severe") << int(QtCriticalMsg) << QByteArray("kds.window_mode") << "x"
                            << "[SEVERE] kds.window_mode: x";
    // A default QByteArray is null, which logLine() passes on as a null pointer; such a line is
    // labelled "root".
    QTest::newRow("no category") << int(QtInfoMsg) << QByteArray() << "m" << "[INFO] root: m";
}

void TestCoreBasics::logLine()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(Log::formatLine(QtMsgType(type), category.isNull() ? nullptr : category.constData(), message), line);
}

// Runs with no filter rules set by this test class, so it sees the levels the categories start
// with: debug off, info and warning on.
void TestCoreBasics::fineIsHiddenInfoShown()
{
    for (const QLoggingCategory *c : {&lcApi(), &lcWs(), &lcDiscovery(), &lcEmployees(), &lcWindowMode()}) {
        QVERIFY2(!c->isDebugEnabled(), c->categoryName());
        QVERIFY2(c->isInfoEnabled(), c->categoryName());
        QVERIFY2(c->isWarningEnabled(), c->categoryName());
    }
    QCOMPARE(QByteArray(lcWindowMode().categoryName()), QByteArray("kds.window_mode"));
}

void TestCoreBasics::timingNotesOnlyWhileSwitchedOn()
{
    // Filter rules hold for the whole process, so this also switches off the category that note()
    // depends on. A note made now must be dropped, not kept for later.
    QLoggingCategory::setFilterRules(QStringLiteral("kds.timing.info=false"));
    TimingMarks::note(QStringLiteral("ord-1@1"));
    QVERIFY(TimingMarks::take().isEmpty());

    QLoggingCategory::setFilterRules(QStringLiteral("kds.timing.info=true"));
    const qint64 before = TimingMarks::monotonicNs();
    TimingMarks::note(QStringLiteral("ord-1@2"));
    TimingMarks::note(QStringLiteral("ord-2@1"));
    // take() hands over the notes in the order they were made and empties the list, so the next
    // call finds nothing.
    QCOMPARE(TimingMarks::take(), (QStringList{"ord-1@2", "ord-2@1"}));
    QVERIFY(TimingMarks::take().isEmpty());
    // The machine's monotonic clock, which another process reads alike.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened to 64 bits before multiplying, as the nanosecond count soon outgrows 32
    // bits. The two clocks are read moments apart, so they need only agree to within one second.
    const qint64 system = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    QVERIFY(before > 0 && std::abs(system - TimingMarks::monotonicNs()) < 1'000'000'000);
    // Empty rules bring back the default levels for the tests that follow.
    QLoggingCategory::setFilterRules(QString());
}

void TestCoreBasics::pathSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("segment");
    QTest::newRow("plain") << "ord-17_a~b" << "ord-17_a~b";
    // Slashes are encoded so that an id cannot add segments to the path. Dots stay as they are,
    // because without a real slash "1%2F..%2F..%2Fgroups" is one ordinary segment.
    QTest::newRow("slash") << "1/../../groups" << "1%2F..%2F..%2Fgroups";
    QTest::newRow("dots inside") << "a.b" << "a.b";
    QTest::newRow("query and fragment") << "1?x=2#y" << "1%3Fx%3D2%23y";
    QTest::newRow("percent") << "50%" << "50%25";
    // Encoding works on UTF-8 bytes: ё is the two bytes D1 91 and becomes %D1%91. A space becomes
    // %20, not a plus sign.
    QTest::newRow("space and unicode") << "stol 1 ё" << "stol%201%20%D1%91";
    QTest::newRow("empty") << "" << "";
}

void TestCoreBasics::pathSegment()
{
    QFETCH(QString, id);
    QFETCH(QString, segment);
    QCOMPARE(urlPathSegment(id), segment);
}

void TestCoreBasics::dotSegments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hasDots");
    QTest::newRow("plain") << "/api/v1/kds/orders/1/bump" << false;
    QTest::newRow("dotted id") << "/api/v1/kds/orders/a.b/bump" << false;
    // Not a dot segment: %2F does not split the path, so the whole of "..%2F..%2Fx" is one segment
    // that merely contains dots.
    QTest::newRow("encoded slash with dots") << "/api/v1/kds/orders/..%2F..%2Fx/bump" << false;
    QTest::newRow("dot dot") << "/api/v1/kds/orders/../bump" << true;
    QTest::newRow("single dot") << "/api/v1/kds/orders/./bump" << true;
    // An encoded dot counts as a dot, in either letter case, so %2E%2e is the same as "..".
    QTest::newRow("encoded dot dot") << "/api/v1/kds/orders/%2E%2e/bump" << true;
    QTest::newRow("trailing") << "/api/v1/kds/products/.." << true;
}

void TestCoreBasics::dotSegments()
{
    QFETCH(QString, path);
    QFETCH(bool, hasDots);
    QCOMPARE(urlPathHasDotSegment(path), hasDots);
}

void TestCoreBasics::joinUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QueryParameters>("query");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("plain") << "http://h:8000" << "/api/v1/kds/orders" << QueryParameters{}
                           << QByteArray("http://h:8000/api/v1/kds/orders");
    // The slash ending the base and the one starting the path must give one slash, not two.
    QTest::newRow("trailing slash") << "http://h:8000/" << "/api/v1/kds/orders" << QueryParameters{}
                                    << QByteArray("http://h:8000/api/v1/kds/orders");
    // & and = inside a value are encoded, otherwise "x&y=z" would be read as a second parameter.
    QTest::newRow("query encoded") << "http://h" << "/p" << QueryParameters{{"groupId", "a b"}, {"q", "x&y=z"}}
                                   << QByteArray("http://h/p?groupId=a%20b&q=x%26y%3Dz");
    // Repeated keys are all sent, in the order given, so the parameters must not be held in a map
    // with unique keys.
    QTest::newRow("repeated keys") << "http://h" << "/p" << QueryParameters{{"g", "1"}, {"g", "2"}}
                                   << QByteArray("http://h/p?g=1&g=2");
}

void TestCoreBasics::joinUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QueryParameters, query);
    QFETCH(QByteArray, url);
    QCOMPARE(ApiClient::joinUrl(base, path, query), url);
}

// Continuations of a background result touch UI objects, so the result must
// arrive on the application thread even though the work ran elsewhere.
void TestCoreBasics::backgroundWorkAnswersOnTheAppThread()
{
    QThread *worker = nullptr;
    QThread *answeredOn = nullptr;
    QFuture<int> answer = runInBackground([&worker] {
        worker = QThread::currentThread();
        return 42;
    });
    // A Sync continuation runs in the thread that finishes the future, so answeredOn records where
    // the result was delivered.
    const QFuture<void> seen = answer.then(QtFuture::Launch::Sync, [&answeredOn](int) {
        answeredOn = QThread::currentThread();
    });
    // qWaitFor keeps the event loop turning, which a result handed to this thread needs; a
    // blocking wait here could hold it up for good.
    QVERIFY(QTest::qWaitFor([&] { return seen.isFinished(); }, 5000));
    QCOMPARE(answer.result(), 42);
    // The pointer stays null until the work has run, so this proves both that it ran and that it
    // ran on another thread.
    QVERIFY(worker && worker != qApp->thread());
    QCOMPARE(answeredOn, qApp->thread());
}

void TestCoreBasics::backgroundFailureKeepsItsType()
{
    const QFuture<QString> answer = runInBackground([]() -> QString { throw KdsException(QStringLiteral("unreadable answer")); });
    QVERIFY(QTest::qWaitFor([&] { return answer.isFinished(); }, 5000));
    // result() rethrows what the work threw. Catching KdsException here shows that its type and
    // message survived the change of thread.
    try {
        (void)answer.result();
        QFAIL("the failure was lost");
    } catch (const KdsException &error) {
        QCOMPARE(error.message(), QStringLiteral("unreadable answer"));
    }
}

QTEST_GUILESS_MAIN(TestCoreBasics)
#include "tst_core_basics.moc"
