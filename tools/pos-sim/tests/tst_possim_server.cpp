// The simulator over real sockets on 127.0.0.1: every answer read with the
// client's wire readers, the headers it records, idempotency keys, the live
// channel, admin requests and each fault switch. Timers run on fake time.
#include "PosSimulator.h"

#include "FakeScheduler.h"
#include "TestSupport.h"
#include "features/auth/data/KdsEmployeeDto.h"
#include "features/kds/data/KdsDtos.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <chrono>

namespace {

// One finished answer, copied out of the reply so that the reply can be deleted. The status stays
// 0 when no HTTP answer came at all, as on a refused connection, and error then tells why. The
// json is null when the body is not a JSON object or array, so toObject() on it gives an empty
// object and checks for a key fail instead of crashing.
struct Http {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QJsonValue json;
};

// Global because a Qt message handler is a plain function pointer and cannot carry state. A test
// that counts lines clears the list before it installs the handler, or it would count those of an
// earlier test.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// Keeps the text and passes the message on, so the test framework still prints it and still sees
// the messages it was told to expect.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// QtTest runs every test on one object of this class, so the clock and the network manager live
// through the whole run, while init() gives each test a new simulator. Helpers return values, and
// QVERIFY leaves a function with a bare return, so they stop the run with qFatal instead of
// failing a single test.
class TestPosSimServer : public QObject {
    Q_OBJECT

private:
    // Tests move this clock forward and do not set it back, so expected times are differences, not
    // absolute values. It is declared before m_sim because members are destroyed in reverse order:
    // the simulator, which was handed the clock, goes first.
    FakeScheduler m_clock;
    std::unique_ptr<PosSimulator> m_sim;
    QNetworkAccessManager m_network;

    // Sends without waiting, for tests that must look at a request while its answer is still held
    // back. The reply has to be passed to finish(), which reads it and disposes of it.
    QNetworkReply *start(const QByteArray &method, const QString &target, const QJsonValue &body = {},
                         const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(QUrl(m_sim->baseUrl() + target));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QByteArray data;
        // The default body is a JSON null, which sends no data and no content type. An empty
        // QJsonObject is still an object and goes out as an empty JSON object, so leaving the body
        // out and passing an empty one are different requests.
        if (body.isObject() || body.isArray()) {
            data = body.isObject() ? QJsonDocument(body.toObject()).toJson() : QJsonDocument(body.toArray()).toJson();
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        }
        // The method is sent as a custom verb because QNetworkAccessManager has no call of its own
        // for PATCH.
        return m_network.sendCustomRequest(request, method, data);
    }

    // Runs the event loop until the answer is in. The ten seconds are real time and the fake clock
    // stands still meanwhile, so a test that delays an answer must advance the clock before it
    // calls this, or the wait ends in qFatal.
    Http finish(QNetworkReply *reply)
    {
        Http result;
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000))
            qFatal("no answer from the simulator");
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->error();
        result.body = reply->readAll();
        const QJsonDocument doc = QJsonDocument::fromJson(result.body);
        // A body that does not parse gives a null document, which is neither object nor array, so
        // json becomes null. The broken text itself stays in body for tests that look at the parse
        // error.
        result.json = doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : QJsonValue();
        // Everything needed has been copied by now. The reply is deleted once control is back in
        // the event loop, not while its own signals may still be on the stack.
        reply->deleteLater();
        return result;
    }

    // A body exactly as given; none when empty.
    Http sendRaw(const QByteArray &method, const QString &target, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(QUrl(m_sim->baseUrl() + target));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return finish(m_network.sendCustomRequest(request, method, body));
    }

    // A simulator of its own, in place of the one init() started.
    void restartWith(const PosSimulatorOptions &options)
    {
        // The new simulator is constructed first, then the assignment destroys the old one, and
        // start() comes last. The two are therefore not both serving, and the old one's orders,
        // faults and request log are gone. Take ids and counts after this call, not before.
        m_sim = std::make_unique<PosSimulator>(options, m_clock);
        QString error;
        if (!m_sim->start(&error))
            qFatal("simulator: %s", qPrintable(error));
    }

    Http send(const QByteArray &method, const QString &target, const QJsonValue &body = {},
              const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return finish(start(method, target, body, headers));
    }

    // Asks over the wire, so the call is itself a feed request: it adds an entry to the request
    // log and is subject to faults. Call it before switching on a fault that touches the feed. The
    // result is empty when no order matches.
    QString firstOrderWith(const QString &groupId)
    {
        const KdsFeedDto feed = KdsFeedDto::fromJson(send("GET", "/api/v1/kds/orders?groupId=" + groupId).json);
        return feed.orders.isEmpty() ? QString() : feed.orders.first().id;
    }

    // Waits for both ends, since the client can report the connection before the simulator has
    // counted it, and a change made in between would not be pushed to this socket. The second wait
    // looks for a count above zero, so it speaks for the new socket as long as no other is
    // counted.
    std::unique_ptr<QWebSocket> openSocket(const QString &deviceId = QStringLiteral("dev-1"))
    {
        auto socket = std::make_unique<QWebSocket>();
        // The spy is set up before open(), so the signal cannot come before anyone is listening.
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        socket->open(QUrl(m_sim->webSocketUrl() + "?deviceId=" + deviceId + "&role=kds"));
        if (!QTest::qWaitFor([&] { return connected.size() == 1; }, 10'000))
            qFatal("WebSocket did not connect");
        if (!QTest::qWaitFor([&] { return m_sim->webSocketCount() > 0; }, 10'000))
            qFatal("the simulator did not take the WebSocket");
        return socket;
    }

private Q_SLOTS:
    // Runs before every test function and every data row. Connections kept alive by the network
    // manager belong to the previous simulator and are dropped first, so the first request of a
    // test opens a new one.
    void init()
    {
        m_network.clearConnectionCache();
        m_sim = std::make_unique<PosSimulator>(PosSimulatorOptions{}, m_clock);
        QString error;
        QVERIFY2(m_sim->start(&error), qPrintable(error));
        QVERIFY(m_sim->port() > 0);
        QCOMPARE(m_sim->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(m_sim->port()));
    }

    // QtTest calls this after a failed test too, so one failure does not leave a simulator
    // running, with its faults and sockets, into the next test.
    void cleanup()
    {
        m_sim.reset();
    }

    // The rows tell the kinds of refusal apart: 404 for a path or an id that does not exist, 405
    // for a known path with the wrong method, and 426 (Upgrade Required) for an ordinary GET where
    // a WebSocket handshake is expected.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::newRow("health") << QByteArray("GET") << "/health" << 200;
        QTest::newRow("unknown path") << QByteArray("GET") << "/api/v1/kds/nothing" << 404;
        QTest::newRow("outside the API") << QByteArray("GET") << "/index.html" << 404;
        QTest::newRow("wrong method") << QByteArray("POST") << "/api/v1/kds/orders" << 405;
        QTest::newRow("unknown product") << QByteArray("GET") << "/api/v1/kds/products/p-x" << 404;
        QTest::newRow("unknown order") << QByteArray("PATCH") << "/api/v1/kds/orders/ord-x/bump?groupId=" << 404;
        QTest::newRow("plain GET of the channel") << QByteArray("GET") << "/ws" << 426;
        QTest::newRow("photo") << QByteArray("GET") << "/media/products/p-plov.svg" << 200;
    }

    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(int, status);
        const Http answer = send(method, target);
        QCOMPARE(answer.status, status);
        // The detail is asked for on errors alone, since a good answer may be something other than
        // JSON, such as the photo.
        if (status >= 400)
            QVERIFY(answer.json.toObject().value(QLatin1String("detail")).isString());
    }

    // Reads the same answer twice: through the client's reader, and as raw JSON to check the exact
    // keys and the routing of each line.
    void feedReadsWithTheClientsReader()
    {
        const Http answer = send("GET", "/api/v1/kds/orders?groupId=hot,grill");
        QCOMPARE(answer.status, 200);
        const QJsonObject raw = answer.json.toObject();
        for (const char *key : {"serverTime", "window", "selectedGroupIds", "targets", "orders"})
            QVERIFY2(raw.contains(QLatin1String(key)), key);
        // The selection comes back as a list in the order it was asked for: hot,grill becomes hot,
        // then grill.
        QCOMPARE(raw.value("selectedGroupIds").toArray(), (QJsonArray{"hot", "grill"}));
        const KdsFeedDto feed = KdsFeedDto::fromJson(answer.json);
        QVERIFY(!feed.orders.isEmpty());
        // The feed's time follows the fake clock, not the computer's. One second either way allows
        // for rounding in the text form.
        QVERIFY(qAbs(feed.serverTime.secsTo(m_clock.now())) <= 1);

        // Every key of the wire tables is sent, null where there is no value.
        const QStringList orderKeys = {"id", "orderNumber", "label", "orderType", "source", "status", "tableId",
                                       "tableNumber", "placeName", "waiterName", "customerName", "guestCount",
                                       "notes", "frozen", "paid", "stop", "stopReason", "allFiredReady",
                                       "elapsedSeconds", "version", "createdAt", "firedAt", "items", "cancellations"};
        const QStringList itemKeys = {"id", "productId", "productName", "quantity", "orderedQuantity",
                                      "readyQuantity", "itemStatus", "unit", "firedWeight", "amount", "firedAt",
                                      "routing", "kdsGroupIds", "takeaway", "notes", "comboName", "comboInstanceId",
                                      "variantId", "variantName", "stationId", "modifiers"};
        bool other = false;
        for (const QJsonValue &o : raw.value("orders").toArray()) {
            // contains() is true for a key whose value is null and false for a missing one, which
            // is the difference this loop is after.
            for (const QString &key : orderKeys)
                QVERIFY2(o.toObject().contains(key), qPrintable(key));
            for (const QJsonValue &i : o.toObject().value("items").toArray()) {
                for (const QString &key : itemKeys)
                    QVERIFY2(i.toObject().contains(key), qPrintable(key));
                // A line counts as mine exactly when the first of its groups is one of the two
                // asked for. With hot and grill selected, a line whose first group is anything
                // else must carry another routing value.
                const bool mine = i.toObject().value("routing") == QJsonValue("mine");
                const QString group = i.toObject().value("kdsGroupIds").toArray().first().toString();
                QCOMPARE(mine, group == "hot" || group == "grill");
                other = other || !mine;
            }
        }
        // Without this the routing check could pass on a feed made up of own lines alone. At least
        // one line of another station must be there, which shows that orders are sent with the
        // lines of other stations too.
        QVERIFY(other);
    }

    // Takes one order through its life, from cooking to bumped, recalled, ready and served, and
    // reads each answer on the way. Each step starts from the state the one before left, so the
    // order of the requests matters.
    void everyAnswerReadsWithTheClientsReaders()
    {
        const QString orderId = firstOrderWith("hot");
        const QList<QJsonObject> groups = kdsGroupsFromJson(send("GET", "/api/v1/kds/groups").json);
        QCOMPARE(groups.size(), 4);
        // The values are dropped; the loop just puts every entry through the client's reader.
        for (const QJsonValue &e : send("GET", "/api/v1/kds/employees").json.toArray())
            KdsEmployeeDto::fromJson(e);

        const Http product = send("GET", "/api/v1/kds/products/p-plov");
        const KdsProductDto dto = KdsProductDto::fromJson(product.json);
        QVERIFY(dto.recipe && !dto.recipe->items.isEmpty());
        QVERIFY(dto.image);
        // Only the path of the image address is used, because send() puts the simulator's base URL
        // in front of what it is given.
        const Http photo = send("GET", QUrl(*dto.image).path());
        QCOMPARE(photo.status, 200);
        QVERIFY(photo.body.startsWith("<svg"));

        // Nothing has changed since orderId was read, so the first order of the feed is still the
        // same one and lineId belongs to it.
        const KdsOrderDto order = KdsFeedDto::fromJson(send("GET", "/api/v1/kds/orders?groupId=hot").json).orders.first();
        const QString lineId = order.items.first().id;
        const Http item = send("PATCH", "/api/v1/kds/orders/" + orderId + "/items/" + lineId + "/status",
                               QJsonObject{{"status", "COOKING"}, {"employeeId", "e-1"}});
        QCOMPARE(item.status, 200);
        QCOMPARE(KdsItemStatusResultDto::fromJson(item.json).itemStatus, QStringLiteral("COOKING"));

        const Http bump = send("PATCH", "/api/v1/kds/orders/" + orderId + "/bump?groupId=hot");
        QCOMPARE(bump.status, 200);
        QCOMPARE(KdsOrderDto::fromJson(bump.json).id, orderId);

        // The request and the order use different words for a state: the query asks for preparing,
        // and the order then reads IN_PROGRESS.
        const Http recall = send("PATCH", "/api/v1/kds/orders/" + orderId + "/recall?groupId=hot&targetStatus=preparing");
        QCOMPARE(recall.status, 200);
        QCOMPARE(KdsOrderDto::fromJson(recall.json).status, QStringLiteral("IN_PROGRESS"));

        const Http bulk = send("PATCH", "/api/v1/kds/orders/bulk-status?groupId=hot",
                               QJsonObject{{"orderIds", QJsonArray{orderId}}, {"targetStatus", "ready"}});
        QCOMPARE(bulk.status, 200);
        // A bulk answer carries a result for each order, so the 200 alone does not show that this
        // order was changed.
        QVERIFY(BulkStatusResultDto::fromJson(bulk.json).results.first().ok);

        QCOMPARE(send("PATCH", "/api/v1/kds/orders/" + orderId + "/served").status, 200);
        // A served order has to leave the front of the feed. An empty feed passes as well, since
        // firstOrderWith() then returns an empty id.
        QVERIFY(firstOrderWith("hot") != orderId);

        // The first order is served by now, so the acknowledgements need a fresh one. It is built
        // by direct calls, and only the two acknowledgements go over the wire.
        const QString stopped = m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
                                    .value("id").toString();
        // cancelLine() takes the order and the line, and returns the id of the cancellation, which
        // the acknowledgement below needs in its path.
        const QString cancellationId = m_sim->cancelLine(stopped, m_sim->orderJson(stopped).value("items").toArray()
                                                                      .first().toObject().value("id").toString());
        QVERIFY(!cancellationId.isEmpty());
        m_sim->stopOrder(stopped, QStringLiteral("Kutib turing"));
        QCOMPARE(send("PATCH", "/api/v1/kds/orders/" + stopped + "/ack-stop").status, 200);
        // The empty object is deliberate: start() sends it as a JSON body with a content type,
        // whereas leaving the argument out would send no body.
        const Http ack = send("PATCH", "/api/v1/kds/cancellations/" + cancellationId + "/ack", QJsonObject{});
        QCOMPARE(ack.status, 200);
        QVERIFY(QDateTime::fromString(ack.json.toObject().value("acknowledgedAt").toString(), Qt::ISODateWithMs).isValid());
    }

    // The three outcomes have different codes: 401 for a wrong PIN, 409 for a shared one, and 200
    // for a PIN of one's own.
    void pinAnswersOverTheWire_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("wrong") << QJsonObject{{"pin", "0000"}} << 401;
        QTest::newRow("shared") << QJsonObject{{"pin", "5678"}} << 409;
        QTest::newRow("own") << QJsonObject{{"pin", "1234"}} << 200;
    }

    void pinAnswersOverTheWire()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        g_log.clear();
        // The capture spans just the one request, because the test counts log lines exactly and
        // any other message would upset the count.
        g_previousHandler = qInstallMessageHandler(captureLog);
        const Http answer = send("POST", "/api/v1/kds/employees/verify-pin", body);
        // The handler is put back before the first check. A failing QCOMPARE returns from the
        // function at once and would otherwise leave the capture in place for the tests that
        // follow.
        qInstallMessageHandler(g_previousHandler);
        QCOMPARE(answer.status, status);
        // One line for the request, and never the PIN.
        QCOMPARE(g_log.size(), 1);
        QVERIFY(g_log.first().contains("/verify-pin"));
        QVERIFY(!g_log.first().contains(body.value("pin").toString()));
    }

    // Covers both views of what arrived: the last request alone, and the log of all requests since
    // the simulator started.
    void recordsTheHeadersItReceives()
    {
        send("GET", "/api/v1/kds/groups", {},
             {{"X-App-Type", "KDS"}, {"X-App-Version", "1.6.0"}, {"X-Device-Id", "dev-9"}, {"X-Branch-Id", "b-17"}});
        // Sent as X-App-Type and asked for in lower case: header names are looked up without
        // regard to case.
        QCOMPARE(m_sim->lastRequestHeader("x-app-type"), QByteArray("KDS"));
        QCOMPARE(m_sim->lastRequestHeader("X-Device-Id"), QByteArray("dev-9"));
        QCOMPARE(m_sim->lastRequestHeader("X-Branch-Id"), QByteArray("b-17"));
        // A header that was not sent reads as an empty value, not as an error.
        QCOMPARE(m_sim->lastRequestHeader("Idempotency-Key"), QByteArray());
        QCOMPARE(m_sim->lastRequestMethod(), QStringLiteral("GET"));
        QCOMPARE(m_sim->lastRequestTarget(), QStringLiteral("/api/v1/kds/groups"));

        send("PATCH", "/api/v1/kds/orders/ord-x/served", {}, {{"Idempotency-Key", "k-9"}});
        const QList<SimRequestRecord> log = m_sim->requestLog();
        // init() sends nothing, so the log holds just the two requests of this test, oldest first.
        // The second was refused with 404 and is recorded all the same, with its key and its
        // status.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).header("X-Device-Id"), QByteArray("dev-9"));
        QCOMPARE(log.at(1).header("idempotency-key"), QByteArray("k-9"));
        QCOMPARE(log.at(1).status, 404);
    }

    // Works on a line of 5 of which 2 are reported ready. The first request splits it into 3 still
    // to do and 2 ready, so the order has two lines. The repeat with the same key gets the same
    // answer and leaves it so; carried out again, it would have taken 2 more and made a third
    // line.
    void repeatedIdempotencyKeyChangesNothingTwice()
    {
        const QString orderId = m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-manti"}, {"quantity", 5}}}}})
                                    .value("id").toString();
        const QString lineId = m_sim->orderJson(orderId).value("items").toArray().first().toObject().value("id").toString();
        const QString path = "/api/v1/kds/orders/" + orderId + "/items/" + lineId + "/status";
        const QJsonObject body{{"status", "READY"}, {"quantity", 2}};
        const Http first = send("PATCH", path, body, {{"Idempotency-Key", "key-1"}});
        const Http again = send("PATCH", path, body, {{"Idempotency-Key", "key-1"}});
        QCOMPARE(first.status, 200);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json, first.json);
        const QJsonArray items = m_sim->orderJson(orderId).value("items").toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toObject().value("quantity").toInt(), 3);

        // A new key is a new request; the old key on another request is refused.
        QCOMPARE(send("PATCH", path, body, {{"Idempotency-Key", "key-2"}}).status, 200);
        QCOMPARE(m_sim->orderJson(orderId).value("items").toArray().size(), 3);
        // The key is tied to the request it was first used for. Using it for a bump gives 422 with
        // a code the client can test for, and not the stored answer of the line change.
        const Http reused = send("PATCH", "/api/v1/kds/orders/" + orderId + "/bump?groupId=", {}, {{"Idempotency-Key", "key-1"}});
        QCOMPARE(reused.status, 422);
        QCOMPARE(reused.json.toObject().value("code").toString(), QStringLiteral("idempotency_key_reused"));
    }

    // Five messages and one pong. Text that is not JSON, a JSON list, an object without a type and
    // a ping in a binary frame all go unanswered; the last one, a ping as text, gets its reply.
    void pingIsAnsweredAndBadMessagesAreIgnored()
    {
        auto socket = openSocket(QStringLiteral("dev-7"));
        QCOMPARE(m_sim->webSocketDeviceIds(), QStringList{"dev-7"});
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        socket->sendTextMessage("not json");
        socket->sendTextMessage("[1,2]");
        socket->sendTextMessage("{\"kind\":\"ping\"}");
        socket->sendBinaryMessage("{\"type\":\"ping\"}");
        socket->sendTextMessage("{\"type\":\"ping\"}");
        QVERIFY(QTest::qWaitFor([&] { return messages.size() >= 1; }, 10'000));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("{\"type\":\"pong\"}"));
        // A bad message must not cost the client its connection.
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    }

    // One change is made by a direct call and one over HTTP, to show that both ways lead to an
    // event. The socket and the spy have to be there before the first change, or order.created
    // would be missed.
    void changesArePushedAsEvents()
    {
        auto socket = openSocket();
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        const QString id = m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
                               .value("id").toString();
        send("PATCH", "/api/v1/kds/orders/" + id + "/bump?groupId=hot");
        QVERIFY(QTest::qWaitFor([&] { return messages.size() >= 2; }, 10'000));
        const QJsonObject created = QJsonDocument::fromJson(messages.at(0).first().toString().toUtf8()).object();
        const QJsonObject updated = QJsonDocument::fromJson(messages.at(1).first().toString().toUtf8()).object();
        QCOMPARE(created.value("type").toString(), QStringLiteral("order.created"));
        QCOMPARE(created.value("payload").toObject().value("orderId").toString(), id);
        QCOMPARE(updated.value("type").toString(), QStringLiteral("order.updated"));
        QVERIFY(updated.value("payload").isObject());
    }

    // Builds an order by admin requests, changes it in each way they offer, and reads the result
    // back with the client's reader.
    void adminRequests()
    {
        const Http created = send("POST", "/sim/orders",
                                  QJsonObject{{"orderType", "DELIVERY"}, {"source", "TELEGRAM"}, {"customerName", "Zarina"},
                                              {"items", QJsonArray{QJsonObject{{"productId", "p-steak"}, {"weight", 0.42}}}}});
        QCOMPARE(created.status, 201);
        const KdsOrderDto order = KdsOrderDto::fromJson(created.json);
        // A product sold by weight carries it as the amount of the line, with kg as the unit.
        QCOMPARE(order.items.first().amount, 0.42);
        QCOMPARE(order.items.first().unit, QStringLiteral("kg"));
        const QString base = "/sim/orders/" + order.id;

        // One minute passes before the late line, so its firing time can be told from that of the
        // order.
        m_clock.advance(60'000);
        QCOMPARE(send("POST", base + "/items", QJsonObject{{"productId", "p-juice"}, {"quantity", 2}}).status, 201);
        QCOMPARE(send("POST", base + "/stop", QJsonObject{{"reason", "Kutib turing"}}).status, 200);
        QCOMPARE(send("POST", base + "/freeze").status, 200);
        QCOMPARE(send("POST", base + "/pay").status, 200);
        KdsOrderDto after = KdsOrderDto::fromJson(m_sim->orderJson(order.id));
        QVERIFY(after.stop && after.frozen && after.paid);
        QCOMPARE(after.stopReason, QStringLiteral("Kutib turing"));
        // Counted from the line to the order, hence the minus sign: the line was fired 60 seconds
        // after the order. The order keeps its own firing time when a line is added later.
        QCOMPARE(after.items.last().firedAt->secsTo(after.firedAt), -60);
        QCOMPARE(send("POST", base + "/cancel", QJsonObject{{"reason", "Mijoz ketdi"}}).status, 200);
        QCOMPARE(KdsOrderDto::fromJson(m_sim->orderJson(order.id)).status, QStringLiteral("CANCELLED"));
        // An order that does not exist is a 404; an order without a single line is a 400.
        QCOMPARE(send("POST", "/sim/orders/ord-x/stop").status, 404);
        QCOMPARE(send("POST", "/sim/orders", QJsonObject{{"items", QJsonArray{}}}).status, 400);

        // A reset removes the added order and leaves the simulator with five orders.
        QCOMPARE(send("POST", "/sim/reset").status, 200);
        QVERIFY(m_sim->orderJson(order.id).isEmpty());
        QCOMPARE(m_sim->ordersJson().size(), 5);
    }

    void errorFaultAnswers500WithDetailAndChangesNothing()
    {
        // Read before the fault is on, since this lookup is a kitchen request and would itself be
        // answered with 500.
        const QString id = firstOrderWith("hot");
        const QJsonObject before = m_sim->orderJson(id);
        // At 100 percent every request open to this fault fails, so the test does not depend on
        // chance.
        m_sim->setErrorRate(100);
        const Http answer = send("PATCH", "/api/v1/kds/orders/" + id + "/bump?groupId=hot");
        QCOMPARE(answer.status, 500);
        QVERIFY(answer.json.toObject().value("detail").isString());
        // The version goes up with a change, so an unchanged one shows that the bump was refused
        // before it was carried out, not merely reported as failed.
        QCOMPARE(m_sim->orderJson(id).value("version"), before.value("version"));
        // Admin requests are never faulted.
        QCOMPARE(send("GET", "/sim/faults").json.toObject().value("errorRatePercent").toInt(), 100);
        QCOMPARE(send("POST", "/sim/faults", QJsonObject{{"errorRatePercent", 0}}).status, 200);
        QCOMPARE(send("GET", "/health").status, 200);
    }

    // The status stays 200 and the body is not empty, so the client can notice this fault only by
    // parsing.
    void malformedFaultSendsBrokenJson()
    {
        m_sim->setMalformedJson(true);
        const Http answer = send("GET", "/api/v1/kds/orders");
        QCOMPARE(answer.status, 200);
        QVERIFY(!answer.body.isEmpty());
        QJsonParseError error;
        QJsonDocument::fromJson(answer.body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        m_sim->setMalformedJson(false);
        QCOMPARE(send("GET", "/api/v1/kds/orders").json.isObject(), true);
    }

    void malformedFeedFaultBreaksOnlyTheFeed()
    {
        // The id has to be fetched first, because firstOrderWith() reads the very feed that the
        // fault breaks.
        const QString id = firstOrderWith("hot");
        QCOMPARE(send("POST", "/sim/faults", QJsonObject{{"malformedFeed", true}}).status, 200);
        QJsonParseError error;
        QJsonDocument::fromJson(send("GET", "/api/v1/kds/orders?groupId=hot").body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        // Everything else still works, changes included.
        QCOMPARE(send("GET", "/api/v1/kds/groups").status, 200);
        QCOMPARE(send("PATCH", "/api/v1/kds/orders/" + id + "/bump?groupId=hot").status, 200);
        QCOMPARE(send("POST", "/sim/faults/clear").status, 200);
        QVERIFY(send("GET", "/api/v1/kds/orders?groupId=hot").json.isObject());
    }

    // The period is 3 seconds on the fake clock: nothing happens at 2,999 ms, and the drop comes
    // at 3,000. Opening a socket takes no fake time, so the second one is dropped after exactly
    // one more period.
    void dropSocketsFaultEndsEveryConnectionOnTheScheduler()
    {
        auto socket = openSocket();
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        QCOMPARE(send("POST", "/sim/faults", QJsonObject{{"dropSocketsEverySeconds", 3}}).status, 200);
        m_clock.advance(2'999);
        // Lets pending socket events through, so that a connection closed too early has a chance
        // to show up in the count.
        QCoreApplication::processEvents();
        QCOMPARE(disconnected.size(), 0);
        m_clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, 10'000));
        // A new connection is taken and dropped again at the next beat.
        auto second = openSocket("dev-2");
        QSignalSpy secondGone(second.get(), &QWebSocket::disconnected);
        m_clock.advance(3'000);
        QVERIFY(QTest::qWaitFor([&] { return secondGone.size() == 1; }, 10'000));
        QCOMPARE(send("POST", "/sim/faults/clear").json.toObject().value("dropSocketsEverySeconds").toInt(), 0);
        auto third = openSocket("dev-3");
        QSignalSpy thirdGone(third.get(), &QWebSocket::disconnected);
        // Ten seconds would hold three periods of the old setting, so a timer still running would
        // have dropped this socket.
        m_clock.advance(10'000);
        QCoreApplication::processEvents();
        QCOMPARE(thirdGone.size(), 0);
    }

    // The request is handled at once and only its answer is held, for 3,000 ms of fake time.
    void delayFaultHoldsAnswersOnTheScheduler()
    {
        m_sim->setResponseDelay(3'000);
        QSignalSpy handled(m_sim.get(), &PosSimulator::requestHandled);
        QNetworkReply *reply = start("GET", "/health");
        // The clock may move only once the request has reached the simulator. Advanced any
        // earlier, the time would pass before the delay had begun, and the answer would then wait
        // for a step that does not come.
        QVERIFY(QTest::qWaitFor([&] { return handled.size() == 1; }, 10'000));
        QCoreApplication::processEvents();
        QVERIFY(!reply->isFinished());
        m_clock.advance(2'999);
        QCoreApplication::processEvents();
        QVERIFY(!reply->isFinished());
        m_clock.advance(1);
        QCOMPARE(finish(reply).status, 200);
    }

    // The request that sets the delay answers with the faults now in force, so one call both
    // changes and checks it.
    void feedDelayHoldsOnlyTheFeed()
    {
        QCOMPARE(send("POST", "/sim/faults", QJsonObject{{"feedDelayMs", 700}}).json.toObject().value("feedDelayMs"),
                 QJsonValue(700));
        // Set up after the request that sets the fault, so the first signal it counts is that of
        // the feed request.
        QSignalSpy handled(m_sim.get(), &PosSimulator::requestHandled);
        QNetworkReply *feed = start("GET", "/api/v1/kds/orders?groupIds=hot");
        QVERIFY(QTest::qWaitFor([&] { return handled.size() == 1; }, 10'000));
        // Everything else answers at once meanwhile.
        QCOMPARE(send("GET", "/health").status, 200);
        QVERIFY(!feed->isFinished());
        m_clock.advance(699);
        QCoreApplication::processEvents();
        QVERIFY(!feed->isFinished());
        m_clock.advance(1);
        QCOMPARE(finish(feed).status, 200);
        QCOMPARE(send("POST", "/sim/faults/clear").json.toObject().value("feedDelayMs").toInt(), 0);
    }

    void eventStreamAnnouncesWithoutChanging()
    {
        // Added before the socket opens, so its own order.created does not count among the
        // messages below.
        m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}});
        auto socket = openSocket();
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        const QJsonArray before = m_sim->ordersJson();
        const qsizetype notes = m_sim->changeNotes().size();
        QCOMPARE(send("POST", "/sim/faults", QJsonObject{{"eventStreamMs", 300}}).status, 200);
        // One event every 300 ms gives three in 900 ms, at 300, 600 and 900.
        m_clock.advance(900);
        QVERIFY(QTest::qWaitFor([&] { return messages.size() == 3; }, 10'000));
        const QJsonObject event = QJsonDocument::fromJson(messages.first().first().toString().toUtf8()).object();
        QCOMPARE(event.value("type").toString(), QStringLiteral("order.updated"));
        QVERIFY(!event.value("payload").toObject().value("orderId").toString().isEmpty());
        // The events name real orders as updated, but the orders and the list of changes stay
        // exactly as they were.
        QCOMPARE(m_sim->ordersJson(), before);
        QCOMPARE(m_sim->changeNotes().size(), notes); // no change to measure
        QCOMPARE(send("POST", "/sim/faults/clear").json.toObject().value("eventStreamMs").toInt(), 0);
        // Ten more periods pass after the faults are cleared, and the count stays at three.
        m_clock.advance(3'000);
        QCoreApplication::processEvents();
        QCOMPARE(messages.size(), 3);
    }

    // Checked from both ends: the client sees its connection close, and the simulator stops
    // counting it.
    void closeWebSocketsFault()
    {
        auto socket = openSocket();
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        QCOMPARE(send("POST", "/sim/faults/close-websockets").status, 200);
        QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, 10'000));
        QVERIFY(QTest::qWaitFor([&] { return m_sim->webSocketCount() == 0; }, 10'000));
    }

    void silentPingsFault()
    {
        auto socket = openSocket();
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        m_sim->setSilentPings(true);
        socket->sendTextMessage("{\"type\":\"ping\"}");
        // A second ping once pongs are back: only it is answered, and in order.
        QSignalSpy handled(m_sim.get(), &PosSimulator::requestHandled);
        QCOMPARE(send("POST", "/sim/faults", QJsonObject{{"silentPings", false}}).status, 200);
        // An additional member in the message does not keep a ping from being answered.
        socket->sendTextMessage("{\"type\":\"ping\",\"n\":2}");
        QVERIFY(QTest::qWaitFor([&] { return messages.size() == 1; }, 10'000));
        socket->sendTextMessage("{\"type\":\"ping\"}");
        QVERIFY(QTest::qWaitFor([&] { return messages.size() == 2; }, 10'000));
    }

    // Tells a silent channel from a dead one: pings are still answered while changes go
    // unannounced.
    void silentEventsFaultKeepsTheChannelButAnnouncesNothing()
    {
        auto socket = openSocket();
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        QCOMPARE(send("POST", "/sim/faults", QJsonObject{{"silentEvents", true}}).json.toObject().value("silentEvents"),
                 QJsonValue(true));
        const QString id = m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
                               .value("id").toString();
        // The change is in the feed at once; only the announcement is held back.
        QVERIFY(KdsFeedDto::fromJson(send("GET", "/api/v1/kds/orders").json).orders.size() > 0);
        QVERIFY(!m_sim->orderJson(id).isEmpty());
        // Messages on one connection keep their order. The pong arriving first therefore shows
        // that no order.created was sent before it.
        socket->sendTextMessage("{\"type\":\"ping\"}");
        QVERIFY(QTest::qWaitFor([&] { return messages.size() == 1; }, 10'000));
        QCOMPARE(messages.first().first().toString(), QStringLiteral("{\"type\":\"pong\"}"));

        // What was held back is not sent later: after the faults are cleared, the second message
        // is the order.updated of the stop, not the missed order.created.
        m_sim->clearFaults();
        m_sim->stopOrder(id, "Kutib turing");
        QVERIFY(QTest::qWaitFor([&] { return messages.size() == 2; }, 10'000));
        QVERIFY(messages.last().first().toString().contains("order.updated"));
    }

    // These times come from the steady clock, not the fake one, so the test can just bracket them:
    // one reading before the first change and one after the last, with both notes in between and
    // in order.
    void changesAreNotedWithTheirMonotonicTime()
    {
        const qint64 before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch()).count();
        const QJsonObject order = m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}});
        const QString id = order.value("id").toString();
        m_sim->setSilentEvents(true); // noted all the same: the feed changed
        m_sim->stopOrder(id, "Kutib turing");
        const qint64 after = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch()).count();

        QJsonArray notes;
        // Notes of other orders are left out, so the count of two holds whatever else the
        // simulator has noted.
        for (const QJsonValue &note : send("GET", "/sim/changes").json.toArray())
            if (note.toObject().value("orderId").toString() == id)
                notes.append(note);
        QCOMPARE(notes.size(), 2);
        const QJsonObject created = notes.at(0).toObject();
        const QJsonObject stopped = notes.at(1).toObject();
        QCOMPARE(created.value("type").toString(), QStringLiteral("order.created"));
        QCOMPARE(created.value("orderId").toString(), id);
        QCOMPARE(created.value("version").toInt(), order.value("version").toInt());
        QCOMPARE(stopped.value("type").toString(), QStringLiteral("order.updated"));
        QCOMPARE(stopped.value("version").toInt(), order.value("version").toInt() + 1);
        // The nanoseconds travel as text. A JSON number is commonly read as a double, which is
        // exact up to 2^53, or about 104 days in nanoseconds. A value that is not text would read
        // as 0 here and fail the check against the first reading.
        const qint64 createdNs = created.value("monotonicNs").toString().toLongLong();
        const qint64 stoppedNs = stopped.value("monotonicNs").toString().toLongLong();
        QVERIFY(before <= createdNs && createdNs <= stoppedNs && stoppedNs <= after);
        QCOMPARE(send("POST", "/sim/changes").status, 405);
    }

    void refuseConnectionsFault()
    {
        auto socket = openSocket();
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        QCOMPARE(send("POST", "/sim/faults/refuse", QJsonObject{{"seconds", 5}}).status, 200);
        // The request that starts the refusal is itself still answered with 200, so the refusal
        // and the end of the open socket are waited for separately.
        QVERIFY(QTest::qWaitFor([&] { return m_sim->isRefusing(); }, 10'000));
        QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, 10'000));
        // A connection kept alive from the last request could otherwise be used again, and the
        // test needs a new attempt to connect.
        m_network.clearConnectionCache();
        const Http refused = send("GET", "/health");
        // The error is compared, not the status, as no HTTP answer exists to take a status from.
        QCOMPARE(refused.error, QNetworkReply::ConnectionRefusedError);
        m_clock.advance(5'000);
        QVERIFY(!m_sim->isRefusing());
        QCOMPARE(send("GET", "/health").status, 200);
    }

    // Points the system bus at a socket that does not exist, so advertising must fail, and checks
    // that serving goes on regardless.
    void withoutAvahiItSaysSoOnceAndServes()
    {
        const QByteArray bus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kds-possim-bus");
        // Puts the variable back however the test ends, a failed check included. An empty value is
        // treated as not set, and the variable is then removed rather than set to nothing.
        const auto restore = qScopeGuard([&] {
            if (bus.isEmpty())
                qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
            else
                qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus);
        });
        g_log.clear();
        g_previousHandler = qInstallMessageHandler(captureLog);
        PosSimulatorOptions options;
        options.advertise = true;
        m_sim = std::make_unique<PosSimulator>(options, m_clock);
        QVERIFY(m_sim->start());
        // A minute of fake time lets retries happen; the single DNS-SD line counted below shows
        // that they add nothing to the log.
        m_clock.advance(60'000); // quiet retries
        const Http health = send("GET", "/health");
        qInstallMessageHandler(g_previousHandler);
        QCOMPARE(health.status, 200);
        // The filter matters because the log also takes in lines of other kinds, such as the one
        // for the health request.
        QCOMPARE(g_log.filter(QStringLiteral("DNS-SD")).size(), 1);
    }

    // Whatever arrives as a body: a missing or malformed one is a 400 with
    // a detail, nothing changes, and the server keeps serving.
    void badBodiesAreRefusedWithADetail_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target"); // {order} and {line}: an open order and one of its lines
        QTest::addColumn<QByteArray>("body");
        const QString status = QStringLiteral("/api/v1/kds/orders/{order}/items/{line}/status");
        QTest::newRow("line status, no body") << QByteArray("PATCH") << status << QByteArray();
        QTest::newRow("line status, not JSON") << QByteArray("PATCH") << status << QByteArray("{\"status\": ");
        QTest::newRow("line status, a list") << QByteArray("PATCH") << status << QByteArray("[\"READY\"]");
        QTest::newRow("line status, a bare text") << QByteArray("PATCH") << status << QByteArray("\"READY\"");
        QTest::newRow("bulk, no body") << QByteArray("PATCH") << "/api/v1/kds/orders/bulk-status?groupId=hot" << QByteArray();
        // The ids are a plain text where a list is expected. The placeholder is filled with a real
        // order, so the wrong type is all there is to refuse.
        QTest::newRow("bulk, ids not a list") << QByteArray("PATCH") << "/api/v1/kds/orders/bulk-status?groupId=hot"
                                              << QByteArray(R"({"orderIds": "{order}", "targetStatus": "ready"})");
        QTest::newRow("PIN check, no body") << QByteArray("POST") << "/api/v1/kds/employees/verify-pin" << QByteArray();
        // A PIN sent as a number is refused, not turned into text.
        QTest::newRow("PIN check, PIN a number") << QByteArray("POST") << "/api/v1/kds/employees/verify-pin"
                                                 << QByteArray(R"({"pin": 1234})");
        QTest::newRow("cancellation ack, a list") << QByteArray("PATCH") << "/api/v1/kds/cancellations/cn-1/ack"
                                                  << QByteArray("[1]");
        QTest::newRow("new order, no body") << QByteArray("POST") << "/sim/orders" << QByteArray();
        QTest::newRow("new order, a list") << QByteArray("POST") << "/sim/orders" << QByteArray("[]");
        QTest::newRow("new order, items not a list") << QByteArray("POST") << "/sim/orders" << QByteArray(R"({"items": 5})");
        // A week is 10,080 minutes. The value used is also far beyond any integer type, so the
        // limit has to be applied before any conversion to a whole number.
        QTest::newRow("new order, older than a week")
            << QByteArray("POST") << "/sim/orders"
            << QByteArray(R"({"ageMinutes": 1e300, "items": [{"productId": "p-plov"}]})");
        // The plus binds more tightly than the stream operator, so the two halves form one body of
        // 20,000 brackets. The pairs match, so depth is the one thing wrong with it, and Qt's JSON
        // parser stops at a nesting limit well below this.
        QTest::newRow("new order, nested ten thousand deep")
            << QByteArray("POST") << "/sim/orders" << QByteArray(10'000, '[') + QByteArray(10'000, ']');
        QTest::newRow("late line, no body") << QByteArray("POST") << "/sim/orders/{order}/items" << QByteArray();
        QTest::newRow("stop, a list") << QByteArray("POST") << "/sim/orders/{order}/stop" << QByteArray("[]");
        QTest::newRow("faults, no body") << QByteArray("POST") << "/sim/faults" << QByteArray();
        QTest::newRow("faults, delay a text") << QByteArray("POST") << "/sim/faults" << QByteArray(R"({"delayMs": "5s"})");
        QTest::newRow("faults, error rate over 100") << QByteArray("POST") << "/sim/faults"
                                                     << QByteArray(R"({"errorRatePercent": 250})");
        QTest::newRow("faults, feed delay negative") << QByteArray("POST") << "/sim/faults"
                                                     << QByteArray(R"({"feedDelayMs": -1})");
        QTest::newRow("faults, event stream a text") << QByteArray("POST") << "/sim/faults"
                                                     << QByteArray(R"({"eventStreamMs": "fast"})");
        QTest::newRow("faults, flag a text") << QByteArray("POST") << "/sim/faults" << QByteArray(R"({"silentPings": "yes"})");
        QTest::newRow("refuse, no body") << QByteArray("POST") << "/sim/faults/refuse" << QByteArray();
        QTest::newRow("generator, negative rate") << QByteArray("POST") << "/sim/generator" << QByteArray(R"({"rushRate": -1})");
    }

    // Fills in the placeholders, takes a copy of orders and faults, sends the raw body and
    // compares. The same steps serve all rows; a target or body without placeholders passes
    // through unchanged.
    void badBodiesAreRefusedWithADetail()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        const QString orderId = firstOrderWith(QStringLiteral("hot"));
        const KdsOrderDto order = KdsOrderDto::fromJson(m_sim->orderJson(orderId));
        target.replace(QLatin1String("{order}"), orderId).replace(QLatin1String("{line}"), order.items.first().id);
        body.replace("{order}", orderId.toUtf8());
        const QJsonArray before = m_sim->ordersJson();
        // The faults are compared as a whole, so a request refused for one bad value must not have
        // changed another setting either.
        const QJsonObject faultsBefore = m_sim->faults();

        const Http answer = sendRaw(method, target, body);
        QCOMPARE(answer.status, 400);
        QVERIFY(!answer.json.toObject().value(QLatin1String("detail")).toString().isEmpty());
        QCOMPARE(m_sim->ordersJson(), before);
        QCOMPARE(m_sim->faults(), faultsBefore);
        QCOMPARE(send("GET", "/health").status, 200);
    }

    // Beyond this machine, admin requests need the token; without one they
    // are refused outright. The kitchen API never needs it.
    void adminTokenBeyondLoopback_data()
    {
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<QString>("token");         // the simulator's; empty: none
        QTest::addColumn<QByteArray>("authorization"); // sent; empty: none
        QTest::addColumn<int>("status");
        QTest::newRow("loopback, no token") << true << "" << QByteArray() << 200;
        QTest::newRow("loopback, token, none sent") << true << "s3cret-token" << QByteArray() << 401;
        QTest::newRow("any address, no token") << false << "" << QByteArray() << 403;
        QTest::newRow("any address, no token, one sent") << false << "" << QByteArray("Bearer x") << 403;
        QTest::newRow("any address, none sent") << false << "s3cret-token" << QByteArray() << 401;
        QTest::newRow("any address, wrong token") << false << "s3cret-token" << QByteArray("Bearer s3cret-tokem") << 401;
        QTest::newRow("any address, without Bearer") << false << "s3cret-token" << QByteArray("s3cret-token") << 401;
        QTest::newRow("any address, right token") << false << "s3cret-token" << QByteArray("Bearer s3cret-token") << 200;
    }

    void adminTokenBeyondLoopback()
    {
        QFETCH(bool, loopback);
        QFETCH(QString, token);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        PosSimulatorOptions options;
        options.address = loopback ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
        options.adminToken = token;
        // Has to be registered before start(), which gives the warning. It is also a check: QtTest
        // fails the test when an expected message does not come.
        if (!loopback && token.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Admin requests \\(/sim/\\) are refused")));
        restartWith(options);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        const int before = int(m_sim->ordersJson().size());

        const Http added = send("POST", "/sim/orders", QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}},
                                headers);
        // The column holds the status of the read below. Creating an order answers 201 on success,
        // so 200 is translated; refusals are the same for both.
        QCOMPARE(added.status, status == 200 ? 201 : status);
        QCOMPARE(send("GET", "/sim/orders", {}, headers).status, status);
        if (status != 200)
            QVERIFY(!added.json.toObject().value(QLatin1String("detail")).toString().isEmpty());
        QCOMPARE(int(m_sim->ordersJson().size()), before + (status == 200 ? 1 : 0));
        // Sent without the authorization header in every row, the refused ones included.
        QCOMPARE(send("GET", "/api/v1/kds/orders").status, 200);
        QCOMPARE(send("GET", "/health").status, 200);
    }

    void unusableTlsFilesAreRefused()
    {
        QTemporaryDir dir;
        QFile notPem(dir.filePath(QStringLiteral("junk.pem")));
        QVERIFY(notPem.open(QIODevice::WriteOnly));
        notPem.write("not a certificate\n");
        // Closing the file writes its content to disk, where loadTls() reads it by name.
        notPem.close();
        PosSimulatorOptions options;
        QString error;
        // The key file is no good either, but the error is about reading, so the missing
        // certificate is what gets reported.
        QVERIFY(!options.loadTls(dir.filePath(QStringLiteral("missing.crt")), notPem.fileName(), &error));
        QVERIFY(error.startsWith(QStringLiteral("Cannot read ")));
        // This file can be read but holds no certificate, which gives a message of its own.
        QVERIFY(!options.loadTls(notPem.fileName(), notPem.fileName(), &error));
        QVERIFY(error.startsWith(QStringLiteral("No PEM certificate in ")));
        // Both failed attempts leave the options without TLS.
        QVERIFY(!options.usesTls());
    }

    // Asks for more orders, not for a certain number, after a minute with the generator on. With
    // it off, another minute must add none, which shows that its timer has stopped.
    void generatorRunsOnTheScheduler()
    {
        const int before = int(m_sim->ordersJson().size());
        m_sim->setGenerator(true, 60);
        m_clock.advance(60'000);
        QVERIFY(m_sim->ordersJson().size() > before);
        m_sim->setGenerator(false);
        const QJsonArray now = m_sim->ordersJson();
        m_clock.advance(60'000);
        QCOMPARE(m_sim->ordersJson().size(), now.size());
    }
};

// Starts the tests with a QCoreApplication, which supplies the event loop that sockets and waits
// need without asking for a display. The include after it brings in the meta-object code, which a
// Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TestPosSimServer)
#include "tst_possim_server.moc"
