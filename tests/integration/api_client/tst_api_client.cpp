// The API client against a real HTTP server on 127.0.0.1 that records what
// actually arrives on the wire.
#include "core/network/ApiClient.h"
#include "core/network/UrlPath.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using TestSupport::failureOf;
using TestSupport::waitFor;

namespace {

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// Answers by path: "/status/<code>" with that status and a JSON body, "/hang"
// never answers, anything else 200 with {"ok": true}.
class RecordingServer : public QObject {
public:
    RecordingServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QList<ReceivedRequest> requests;

private:
    void onData(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        ReceivedRequest request;
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        requests.append(request);
        if (request.target.startsWith("/hang"))
            return;
        int status = 200;
        QByteArray body = R"({"ok": true})";
        if (request.target.startsWith("/status/")) {
            status = request.target.mid(8).toInt();
            body = R"({"detail": "answer )" + QByteArray::number(status) + "\"}";
        }
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace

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
    void silentServerHitsTheReceiveTimeout();
    void closedPortIsAConnectionError();
    void trailingSlashInTheBaseUrl();
    void idsCannotLeaveTheirSegment();
    void noServerStoredFailsCleanly();

private:
    std::unique_ptr<ApiClient> client(const QString &baseUrl);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<ConnectionConfig> m_config;
    std::unique_ptr<RecordingServer> m_server;
    FakeScheduler m_scheduler;
};

void TestApiClient::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = PreferenceStore::open(m_dir->filePath("p.json"));
    m_config = std::make_unique<ConnectionConfig>(*m_store);
    m_server = std::make_unique<RecordingServer>();
}

void TestApiClient::cleanup()
{
    m_server.reset();
    m_config.reset();
    m_store.reset();
    m_dir.reset();
}

std::unique_ptr<ApiClient> TestApiClient::client(const QString &baseUrl)
{
    if (!waitFor(m_config->save(baseUrl, QStringLiteral("branch-7"))))
        qFatal("could not save the connection");
    return std::make_unique<ApiClient>(*m_config, m_scheduler);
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
    QCOMPARE(r.target, QByteArray("/api/v1/kds/orders?groupId=hot%2Cgrill"));
    QCOMPARE(r.headers.value("x-app-type"), QByteArray("KDS"));
    QCOMPARE(r.headers.value("x-app-version"), QByteArray("1.6.0"));
    QCOMPARE(r.headers.value("x-device-id"), m_config->kdsDeviceId().toUtf8());
    QCOMPARE(r.headers.value("x-branch-id"), QByteArray("branch-7"));
    QVERIFY(!r.headers.contains("idempotency-key"));
}

void TestApiClient::branchRemovedBetweenRequests()
{
    auto api = client(m_server->baseUrl());
    QVERIFY(waitFor(api->get("/a")));
    QVERIFY(waitFor(m_config->save(m_server->baseUrl(), QString())));
    QVERIFY(waitFor(api->get("/b")));
    QCOMPARE(m_server->requests.size(), 2);
    QVERIFY(m_server->requests[0].headers.contains("x-branch-id"));
    QVERIFY(!m_server->requests[1].headers.contains("x-branch-id")); // absent, not empty
}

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
    QVERIFY(!k0.isNull());
    QCOMPARE(k0.version(), QUuid::Random);
    QVERIFY(k0 != k1);
}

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
    if (status != 204)
        QCOMPARE(answer.result().body.toObject().value("detail").toString(), QStringLiteral("answer %1").arg(status));
}

void TestApiClient::serverErrorIsAFailure()
{
    auto api = client(m_server->baseUrl());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^✗ GET /status/503: .*503"));
    auto answer = api->get("/status/503");
    QVERIFY(waitFor(answer));
    const auto error = failureOf<ApiError>(answer);
    QVERIFY(error);
    QCOMPARE(error->kind(), ApiErrorKind::BadResponse);
    QVERIFY(error->response());
    QCOMPARE(error->response()->statusCode, 503);
    QCOMPARE(error->response()->body.toObject().value("detail").toString(), QString("answer 503"));
}

void TestApiClient::silentServerHitsTheReceiveTimeout()
{
    auto api = client(m_server->baseUrl());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^✗ GET /hang: receiving the answer took longer"));
    auto answer = api->get("/hang");
    QVERIFY(QTest::qWaitFor([&] { return !m_server->requests.isEmpty(); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return m_scheduler.activeTimerCount() == 1; }, 5000));
    m_scheduler.advance(29'999);
    QTest::qWait(0);
    QVERIFY(!answer.isFinished());
    m_scheduler.advance(1);
    QVERIFY(waitFor(answer));
    const auto error = failureOf<ApiError>(answer);
    QVERIFY(error);
    QCOMPARE(error->kind(), ApiErrorKind::ReceiveTimeout);
}

void TestApiClient::closedPortIsAConnectionError()
{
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
    QCOMPARE(m_server->requests.last().target, QByteArray("/api/v1/kds/groups"));
}

void TestApiClient::idsCannotLeaveTheirSegment()
{
    auto api = client(m_server->baseUrl());
    const QString path = "/api/v1/kds/orders/" + urlPathSegment("../../groups?x#y") + "/bump";
    QVERIFY(waitFor(api->mutate("PATCH", path)));
    QCOMPARE(m_server->requests.last().target, QByteArray("/api/v1/kds/orders/..%2F..%2Fgroups%3Fx%23y/bump"));

    // A bare ".." cannot be written as a segment: it is refused before sending.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    auto dots = api->mutate("PATCH", "/api/v1/kds/orders/" + urlPathSegment("..") + "/bump");
    QVERIFY(dots.isFinished());
    QCOMPARE(failureOf<ApiError>(dots)->kind(), ApiErrorKind::Other);
    QCOMPARE(m_server->requests.size(), 1);
}

void TestApiClient::noServerStoredFailsCleanly()
{
    ApiClient api(*m_config, m_scheduler);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no server address"));
    auto answer = api.get("/api/v1/kds/orders");
    QVERIFY(answer.isFinished());
    QVERIFY(failureOf<ApiError>(answer));
}

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
