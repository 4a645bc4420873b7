// The API client against a real HTTP server on 127.0.0.1 that records what
// actually arrives on the wire.
#include "core/network/ApiClient.h"
#include "core/network/UrlPath.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "features/setup/data/ServerHealthCheck.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using TestSupport::failureOf;
using TestSupport::waitFor;

namespace {

// One request as parsed off the socket. The target keeps its percent-encoding, so tests compare
// the exact wire form. A repeated header keeps only its last value, because insert() replaces.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// Answers by path: "/status/<code>" with that status and a JSON body, "/hang"
// holds the answer until answerHeld(), anything else 200 with {"ok": true}.
class RecordingServer : public QObject {
public:
    RecordingServer()
    {
        // No port is given, so the system picks a free one; baseUrl() reads it back.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket is also the context object, so this handler goes away with the socket
                // it captures.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QList<ReceivedRequest> requests;

    // Answers the requests held so far, in order of arrival. The list is emptied first, so no
    // request is answered twice, and sockets deleted since then read as null and are skipped.
    void answerHeld()
    {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
            if (socket)
                answer(socket, 200, R"({"ok": true})");
    }

private:
    // TCP may deliver a request in pieces, so bytes gather per socket until the headers and the
    // whole body are there. Until then nothing is recorded, and a test never sees half a request.
    void onData(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return at the end of each line but the
        // last; the trimmed() calls below remove it.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        ReceivedRequest request;
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without a content-length header the body counts as empty. The 4 below is the blank line
        // that ends the headers: with headerEnd at 100 and a length of 20, the request is complete
        // at 124 bytes.
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Only this request's bytes are removed, so the next request on a kept-open connection
        // starts at the front of the buffer.
        buffer.remove(0, headerEnd + 4 + length);
        requests.append(request);
        // A held request is already recorded, so a test can wait for its arrival in requests while
        // the client still has no answer. Any target that begins with /hang is held, such as
        // /hang/1.
        if (request.target.startsWith("/hang")) {
            m_held.append(socket);
            return;
        }
        int status = 200;
        QByteArray body = R"({"ok": true})";
        if (request.target.startsWith("/status/")) {
            // The prefix is 8 characters long, so "/status/503" gives 503.
            status = request.target.mid(8).toInt();
            body = R"({"detail": "answer )" + QByteArray::number(status) + "\"}";
        }
        answer(socket, status, body);
    }
    // The content length tells the client where the body ends, so the connection need not be
    // closed to finish an answer.
    static void answer(QTcpSocket *socket, int status, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Guarded pointers, because a client that gives up or times out may close its socket while the
    // answer is still held.
    QList<QPointer<QTcpSocket>> m_held;
};

} // namespace

// Runs the client over real sockets but with a fake clock: network events need the event loop to
// turn, while time limits pass only when a test advances the scheduler. Each test gets its own
// store, server and scheduler from init(), and builds its client afterwards from client() or by
// hand.
class TestApiClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void identityHeadersOnTheWire();
    void branchRemovedBetweenRequests();
    void mutateCarriesAFreshKeyAndJsonBody();
    void statusesBelow500AreAnswers_data();
    void statusesBelow500AreAnswers();
    void serverErrorIsAFailure();
    void slowAnswerWithinTheReceiveLimitArrives_data();
    void slowAnswerWithinTheReceiveLimitArrives();
    void silentServerHitsTheReceiveTimeout_data();
    void silentServerHitsTheReceiveTimeout();
    void healthCheckTimesASilentServerTheSameWay();
    void unansweredConnectHitsTheConnectTimeout();
    void abortGivesTheRequestUpQuietly();
    void closedPortIsAConnectionError();
    void trailingSlashInTheBaseUrl();
    void idsCannotLeaveTheirSegment();
    void noServerStoredFailsCleanly();
    void closingTheClientEndsWhatIsInFlight_data();
    void closingTheClientEndsWhatIsInFlight();

private:
    std::unique_ptr<ApiClient> client(const QString &baseUrl);
    static void requestKinds_data();
    static QFuture<ApiResponse> callHang(ApiClient &api);
    bool waitUntilOnlyTheReceiveLimitRuns();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<ConnectionConfig> m_config;
    std::unique_ptr<RecordingServer> m_server;
    std::unique_ptr<FakeScheduler> m_scheduler; // fresh per test: no timer of one test outlives it
};

// The configuration is built on the store, and the store on a file in the temporary folder, so
// this order matters. Nothing is saved yet: a test has no server address until it calls client().
void TestApiClient::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = PreferenceStore::open(m_dir->filePath("p.json"));
    m_config = std::make_unique<ConnectionConfig>(*m_store);
    m_server = std::make_unique<RecordingServer>();
    m_scheduler = std::make_unique<FakeScheduler>();
}

// Releases in the reverse order of init(), so the configuration goes before the store it was built
// on. Clients are locals of the test functions and are already gone here.
void TestApiClient::cleanup()
{
    m_server.reset();
    m_config.reset();
    m_store.reset();
    m_dir.reset();
}

// Stores the address and the branch first, then builds the client on that configuration. Calling
// it replaces whatever connection the test had stored before.
std::unique_ptr<ApiClient> TestApiClient::client(const QString &baseUrl)
{
    // QVERIFY cannot be used here, as it leaves a function with a plain return and this one
    // returns a value.
    if (!waitFor(m_config->save(baseUrl, QStringLiteral("branch-7"))))
        qFatal("could not save the connection");
    return std::make_unique<ApiClient>(*m_config, *m_scheduler);
}

void TestApiClient::identityHeadersOnTheWire()
{
    auto api = client(m_server->baseUrl());
    auto answer = api->get("/api/v1/kds/orders", {{"groupId", "hot,grill"}});
    QVERIFY(waitFor(answer));
    QCOMPARE(answer.result().statusCode, 200);
    QCOMPARE(answer.result().body.toObject().value("ok").toBool(), true);
    const ReceivedRequest r = m_server->requests.last();
    QCOMPARE(r.method, QByteArray("GET"));
    // The comma inside the value arrives as %2C, so a list of groups stays one query value.
    QCOMPARE(r.target, QByteArray("/api/v1/kds/orders?groupId=hot%2Cgrill"));
    QCOMPARE(r.headers.value("x-app-type"), QByteArray("KDS"));
    // The version is written out here, so this line has to change together with the version the
    // client reports.
    QCOMPARE(r.headers.value("x-app-version"), QByteArray("1.6.0"));
    QCOMPARE(r.headers.value("x-device-id"), m_config->kdsDeviceId().toUtf8());
    QCOMPARE(r.headers.value("x-branch-id"), QByteArray("branch-7"));
    // A read carries no idempotency key; the keys of changes are checked in
    // mutateCarriesAFreshKeyAndJsonBody().
    QVERIFY(!r.headers.contains("idempotency-key"));
}

void TestApiClient::branchRemovedBetweenRequests()
{
    auto api = client(m_server->baseUrl());
    QVERIFY(waitFor(api->get("/a")));
    // The same client stays in use while the stored branch changes, which shows that the header
    // follows the configuration at each request and is not fixed when the client is built.
    QVERIFY(waitFor(m_config->save(m_server->baseUrl(), QString())));
    QVERIFY(waitFor(api->get("/b")));
    QCOMPARE(m_server->requests.size(), 2);
    QVERIFY(m_server->requests[0].headers.contains("x-branch-id"));
    QVERIFY(!m_server->requests[1].headers.contains("x-branch-id")); // absent, not empty
}

// Sends one object and one array as bodies, since both are valid JSON documents and must arrive in
// compact form.
void TestApiClient::mutateCarriesAFreshKeyAndJsonBody()
{
    auto api = client(m_server->baseUrl());
    QVERIFY(waitFor(api->mutate("PATCH", "/api/v1/kds/items/1/status", QJsonObject{{"status", "preparing"}})));
    QVERIFY(waitFor(api->mutate("POST", "/api/v1/kds/employees/verify-pin", QJsonArray{1, 2})));
    const auto &r = m_server->requests;
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].method, QByteArray("PATCH"));
    QCOMPARE(r[0].headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(r[0].body, QByteArray(R"({"status":"preparing"})"));
    QCOMPARE(r[1].body, QByteArray("[1,2]"));
    const QUuid k0 = QUuid::fromString(QString::fromLatin1(r[0].headers.value("idempotency-key")));
    const QUuid k1 = QUuid::fromString(QString::fromLatin1(r[1].headers.value("idempotency-key")));
    // fromString() gives a null id for malformed text, so this also catches a missing or
    // unreadable header.
    QVERIFY(!k0.isNull());
    QCOMPARE(k0.version(), QUuid::Random);
    // Two separate changes must not share a key, or a server that drops repeats by key could take
    // the second for the first.
    QVERIFY(k0 != k1);
}

// Refusals and an answer without content: the caller gets each as a result with its status and no
// exception, unlike the 503 in serverErrorIsAFailure().
void TestApiClient::statusesBelow500AreAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("409") << 409;
    QTest::newRow("401") << 401;
    QTest::newRow("204") << 204;
}

void TestApiClient::statusesBelow500AreAnswers()
{
    QFETCH(int, status);
    auto api = client(m_server->baseUrl());
    auto answer = api->mutate("PATCH", QStringLiteral("/status/%1").arg(status));
    QVERIFY(waitFor(answer));
    QVERIFY(!failureOf<ApiError>(answer));
    QCOMPARE(answer.result().statusCode, status);
    // HTTP gives a 204 answer no body, so there is no detail to compare.
    if (status != 204)
        QCOMPARE(answer.result().body.toObject().value("detail").toString(), QStringLiteral("answer %1").arg(status));
}

void TestApiClient::serverErrorIsAFailure()
{
    auto api = client(m_server->baseUrl());
    // The warning is part of what is tested: Qt Test fails the test if an announced message never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^✗ GET /status/503: .*503"));
    auto answer = api->get("/status/503");
    QVERIFY(waitFor(answer));
    const auto error = failureOf<ApiError>(answer);
    QVERIFY(error);
    QCOMPARE(error->kind(), ApiErrorKind::BadResponse);
    // The failure still carries the decoded answer, so a caller can read the server's detail from
    // it.
    QVERIFY(error->response());
    QCOMPARE(error->response()->statusCode, 503);
    QCOMPARE(error->response()->body.toObject().value("detail").toString(), QString("answer 503"));
}

// Every kind of request the display makes: the answer is waited for 30 s
// from the moment the request is out, whatever its method and body.
void TestApiClient::requestKinds_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QJsonValue>("body"); // undefined: no body
    // Undefined rather than null stands for no body, because null is itself a JSON value that
    // could be sent.
    QTest::newRow("GET") << QByteArray("GET") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("PATCH without a body") << QByteArray("PATCH") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("PATCH with a JSON body") << QByteArray("PATCH") << QJsonValue(QJsonObject{{"status", "READY"}});
    QTest::newRow("POST with a JSON body") << QByteArray("POST") << QJsonValue(QJsonObject{{"pin", "1234"}});
    QTest::newRow("POST without a body") << QByteArray("POST") << QJsonValue(QJsonValue::Undefined);
}

// Sends the request described by the current data row, so it works only in tests whose data
// function calls requestKinds_data(). An undefined body becomes an empty optional, which is how
// mutate() is told to send none.
QFuture<ApiResponse> TestApiClient::callHang(ApiClient &api)
{
    QFETCH(QByteArray, method);
    QFETCH(QJsonValue, body);
    if (method == "GET")
        return api.get("/hang");
    return api.mutate(method, "/hang", body.isUndefined() ? std::nullopt : std::optional<QJsonValue>(body));
}

// Returns true once the request has arrived and the 30 s limit is the single timer left. Tests
// call it before they advance the clock; otherwise the step could set off a connect or send limit
// that is still running. The two 5 s waits are real time.
bool TestApiClient::waitUntilOnlyTheReceiveLimitRuns()
{
    // The request reaches the server before the client hears that it went
    // out: wait for the client's one timer to be the receive limit.
    return QTest::qWaitFor([&] { return !m_server->requests.isEmpty(); }, 5000)
        && QTest::qWaitFor([&] { return m_scheduler->pendingDelays() == QList<qint64>{30'000}; }, 5000);
}

void TestApiClient::slowAnswerWithinTheReceiveLimitArrives_data()
{
    requestKinds_data();
}

void TestApiClient::slowAnswerWithinTheReceiveLimitArrives()
{
    auto api = client(m_server->baseUrl());
    auto answer = callHang(*api);
    QVERIFY(waitUntilOnlyTheReceiveLimitRuns());
    m_scheduler->advance(20'000); // well past the connect (10 s) and send (15 s) limits
    // Lets the event loop turn once, so that a failure queued by the step above would show up in
    // the check below.
    QTest::qWait(0);
    QVERIFY(!answer.isFinished());
    m_server->answerHeld();
    QVERIFY(waitFor(answer));
    QVERIFY(!failureOf<ApiError>(answer));
    QCOMPARE(answer.result().statusCode, 200);
    QFETCH(QJsonValue, body);
    // With a body, the exact compact JSON must have arrived. A change without one must still
    // declare a length of 0, while nothing is asked of a GET.
    if (!body.isUndefined())
        QCOMPARE(m_server->requests.last().body, QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
    else if (m_server->requests.last().method != "GET")
        QCOMPARE(m_server->requests.last().headers.value("content-length"), QByteArray("0"));
}

void TestApiClient::silentServerHitsTheReceiveTimeout_data()
{
    requestKinds_data();
}

void TestApiClient::silentServerHitsTheReceiveTimeout()
{
    auto api = client(m_server->baseUrl());
    // The method is matched loosely because it differs from row to row; the path and the limit are
    // fixed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^✗ \\w+ /hang: receiving the answer took longer than 30 s$"));
    auto answer = callHang(*api);
    QVERIFY(waitUntilOnlyTheReceiveLimitRuns());
    // One millisecond short of the limit the request must still be open; the step of 1 below makes
    // it exactly 30,000 and ends it. Together they pin the limit from both sides.
    m_scheduler->advance(29'999);
    QTest::qWait(0);
    QVERIFY(!answer.isFinished());
    m_scheduler->advance(1);
    QVERIFY(waitFor(answer));
    const auto error = failureOf<ApiError>(answer);
    QVERIFY(error);
    QCOMPARE(error->kind(), ApiErrorKind::ReceiveTimeout);
}

// The setup screen's check is timed as every exchange is, with its own
// shorter limits: a server that takes the request and says nothing is
// unreachable 4 s after the request went out, not before.
void TestApiClient::healthCheckTimesASilentServerTheSameWay()
{
    ServerHealthCheck health(*m_scheduler);
    // The server compares only the start of the target, so the probe is held even if its path goes
    // on after /hang.
    auto answer = health.probe(m_server->baseUrl() + QStringLiteral("/hang"));
    QVERIFY(QTest::qWaitFor([&] { return !m_server->requests.isEmpty(); }, 5000));
    // The exact match shows that the 4 s limit runs alone, so the steps of 3,999 and 1 below can
    // set off no other timer.
    QVERIFY(QTest::qWaitFor([&] { return m_scheduler->pendingDelays() == QList<qint64>{4'000}; }, 5000));
    m_scheduler->advance(3'999);
    QTest::qWait(0);
    QVERIFY(!answer.isFinished());
    m_scheduler->advance(1);
    QVERIFY(waitFor(answer));
    // For the probe a timeout is an ordinary result, not a failed future as it is for the API
    // client.
    QCOMPARE(answer.result().health, ServerHealth::Unreachable);
}

void TestApiClient::unansweredConnectHitsTheConnectTimeout()
{
    // A listener whose one-place queue is taken: the kernel drops further
    // connection attempts, so the client's stays unanswered.
    QTcpServer full;
    full.setListenBacklogSize(0);
    QVERIFY(full.listen(QHostAddress::LocalHost));
    full.pauseAccepting();
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, full.serverPort());
    // The filler must be connected before the client tries, because it is what takes up the queue.
    QVERIFY(filler.waitForConnected(5000));

    auto api = client(QStringLiteral("http://127.0.0.1:%1").arg(full.serverPort()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^✗ GET /a: connecting took longer than 10 s$"));
    auto answer = api->get("/a");
    m_scheduler->advance(9'999);
    // Real time for the socket to try, so that a connection that did get through would be noticed
    // before the next checks.
    QTest::qWait(50);
    QVERIFY(!answer.isFinished());
    // What is left of the 10 s limit: 10,000 less the 9,999 already passed. It also shows that the
    // limit began with the call to get() and was not restarted.
    QCOMPARE(m_scheduler->pendingDelays(), QList<qint64>{1});
    m_scheduler->advance(1);
    QVERIFY(waitFor(answer));
    QCOMPARE(failureOf<ApiError>(answer)->kind(), ApiErrorKind::ConnectionTimeout);
}

void TestApiClient::abortGivesTheRequestUpQuietly()
{
    auto api = client(m_server->baseUrl());
    ApiAbort abort;
    auto answer = api->get("/hang", {}, abort);
    // Waits until the request is on the server, so that the abort hits an exchange in progress and
    // not one still to be sent.
    QVERIFY(QTest::qWaitFor([&] { return !m_server->requests.isEmpty(); }, 5000));
    abort.abort(); // no warning: the caller chose this
    QVERIFY(waitFor(answer));
    QCOMPARE(failureOf<ApiError>(answer)->kind(), ApiErrorKind::Cancelled);
    // The time limits must end with the request, or they would fire later for an exchange nobody
    // waits for.
    QCOMPARE(m_scheduler->activeTimerCount(), 0);

    // Given up before it was sent: nothing goes out.
    auto never = api->get("/a", {}, abort);
    // Already finished without a turn of the event loop, since the same abort object was used up
    // above.
    QVERIFY(never.isFinished());
    QCOMPARE(failureOf<ApiError>(never)->kind(), ApiErrorKind::Cancelled);
    // The one request recorded is the earlier /hang.
    QCOMPARE(m_server->requests.size(), 1);
}

void TestApiClient::closedPortIsAConnectionError()
{
    // Listening and closing again yields a port number that was free a moment ago, so the
    // connection is refused. No clock step is needed, as the refusal itself ends the request.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    auto api = client(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^✗ GET /api/v1/kds/groups: "));
    auto answer = api->get("/api/v1/kds/groups");
    QVERIFY(waitFor(answer));
    const auto error = failureOf<ApiError>(answer);
    QVERIFY(error);
    QCOMPARE(error->kind(), ApiErrorKind::ConnectionError);
}

void TestApiClient::trailingSlashInTheBaseUrl()
{
    auto api = client(m_server->baseUrl() + "/");
    QVERIFY(waitFor(api->get("/api/v1/kds/groups")));
    // The slash that ends the base URL and the one that begins the path must merge into one.
    QCOMPARE(m_server->requests.last().target, QByteArray("/api/v1/kds/groups"));
}

void TestApiClient::idsCannotLeaveTheirSegment()
{
    auto api = client(m_server->baseUrl());
    const QString path = "/api/v1/kds/orders/" + urlPathSegment("../../groups?x#y") + "/bump";
    QVERIFY(waitFor(api->mutate("PATCH", path)));
    // Slashes, the question mark and the hash sign are escaped, so the id can neither add path
    // segments nor start a query or fragment. The dots stay as they are and are harmless inside a
    // longer segment.
    QCOMPARE(m_server->requests.last().target, QByteArray("/api/v1/kds/orders/..%2F..%2Fgroups%3Fx%23y/bump"));

    // A bare ".." cannot be written as a segment: it is refused before sending.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    auto dots = api->mutate("PATCH", "/api/v1/kds/orders/" + urlPathSegment("..") + "/bump");
    // The refusal comes back at once as a failed future, and the count below shows that only the
    // first request was sent.
    QVERIFY(dots.isFinished());
    QCOMPARE(failureOf<ApiError>(dots)->kind(), ApiErrorKind::Other);
    QCOMPARE(m_server->requests.size(), 1);
}

void TestApiClient::noServerStoredFailsCleanly()
{
    // Built by hand, because client() would store an address first.
    ApiClient api(*m_config, *m_scheduler);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no server address"));
    auto answer = api.get("/api/v1/kds/orders");
    // With no address there is nothing to wait for, so the failure is there as soon as get()
    // returns.
    QVERIFY(answer.isFinished());
    QVERIFY(failureOf<ApiError>(answer));
}

void TestApiClient::closingTheClientEndsWhatIsInFlight_data()
{
    QTest::addColumn<bool>("connecting"); // else the server holds every answer
    QTest::newRow("answers held by the server") << false;
    QTest::newRow("still connecting") << true;
}

// The connection changed while a rush was on: the client goes with requests
// out. Each fails at once, quietly, and leaves nothing behind; a caller that
// asks again from its continuation is refused, not sent.
void TestApiClient::closingTheClientEndsWhatIsInFlight()
{
    QFETCH(bool, connecting);
    QTcpServer full; // a listener whose queue is taken: connecting never ends
    QTcpSocket filler;
    QString baseUrl = m_server->baseUrl();
    if (connecting) {
        // The same setup as in unansweredConnectHitsTheConnectTimeout(): the filler takes the
        // queue and the client's attempts stay unanswered.
        full.setListenBacklogSize(0);
        QVERIFY(full.listen(QHostAddress::LocalHost));
        full.pauseAccepting();
        filler.connectToHost(QHostAddress::LocalHost, full.serverPort());
        QVERIFY(filler.waitForConnected(5000));
        baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(full.serverPort());
    }
    auto api = client(baseUrl);
    const QList<QFuture<ApiResponse>> answers{
        api->get("/hang"),
        api->mutate("PATCH", "/hang/1", QJsonObject{{"status", "READY"}}),
        api->mutate("POST", "/hang/2"),
    };
    // While connecting, no request can reach a server, so there is no arrival to wait for; one
    // turn of the event loop lets the attempts begin. Otherwise all three must have arrived and be
    // held.
    if (connecting)
        QCoreApplication::processEvents();
    else
        QVERIFY(QTest::qWaitFor([&] { return m_server->requests.size() == 3; }, 5000));
    // Proves that time limits are running before the client goes, so the count of 0 at the end
    // means they were cleared.
    QVERIFY(m_scheduler->activeTimerCount() > 0);

    // The continuation runs while reset() destroys the client, and by then the smart pointer is
    // already empty. The plain pointer still reaches the object during its destruction.
    ApiClient *closing = api.get();
    QFuture<ApiResponse> askedAgain;
    QFuture<ApiResponse> first = answers.first();
    // A continuation that takes the future itself also runs when the request failed; one that
    // takes the result would be skipped. The copy in first is needed because then() cannot be
    // called on an element of a constant list.
    auto chained = first.then([&](QFuture<ApiResponse>) { askedAgain = closing->get("/b"); });
    // Set just before closing: from here on, a warning about a failed request fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^✗ ")));
    api.reset();

    // The request made from the continuation must end like the three before it, with the same kind
    // and message. The event loop has not turned since reset(), so all of them must have finished
    // inside it.
    for (const QFuture<ApiResponse> &answer : answers + QList<QFuture<ApiResponse>>{askedAgain}) {
        QVERIFY(answer.isFinished());
        const auto error = failureOf<ApiError>(answer);
        QVERIFY(error);
        QCOMPARE(error->kind(), ApiErrorKind::Cancelled);
        QCOMPARE(error->message(), QStringLiteral("the client was closed"));
    }
    QVERIFY(chained.isFinished());
    QCOMPARE(m_scheduler->activeTimerCount(), 0);
    QTest::qWait(0);
    // The turn of the event loop above gives a stray request the chance to go out. The count stays
    // at 3 for held answers, and at 0 when connecting, where the recording server was never
    // addressed.
    QCOMPARE(m_server->requests.size(), connecting ? 0 : 3);
}

// Runs with a core application only: the sockets need an event loop but no display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
