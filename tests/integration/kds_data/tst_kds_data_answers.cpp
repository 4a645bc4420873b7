// Every kitchen, staff and PIN operation against answers served byte for byte
// by a local server: the status rules, the failure texts and hostile bodies.
#include "CannedServer.h"
#include "DataHarness.h"
#include "KdsOperations.h"

#include "features/auth/data/AuthRepository.h"
#include "features/auth/data/EmployeeRepository.h"
#include "features/kds/data/KdsJson.h"
#include "features/kds/data/KdsRepository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using TestSupport::failureOf;

// The server tests set the canned answer first, then build a DataHarness on the server's URL and a
// repository on the harness's client, start one call and wait with finishes(). The outcome is read
// from the future with failureOf(), which names the exception type expected. Locals are destroyed
// in reverse order, so the repository goes before the client and clock it was given, and the
// server goes last.
class TestKdsDataAnswers : public QObject {
    Q_OBJECT

    static void addOperationRows(const char *suffix)
    {
        // Fills a single column, so the caller must have added "op" and nothing else. The tag text
        // is a temporary, which is enough because newRow() copies it.
        for (const QString &op : kdsOperationNames())
            QTest::newRow(qPrintable(op + QLatin1Char(' ') + QLatin1String(suffix))) << op;
    }

private Q_SLOTS:
    void fixedMessageForEveryNon200_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        // Only a plain 200 counts as success here: 201 and 204 are expected to fail just as 409
        // does, with the operation's own text.
        for (const QString &op : kdsOperationNames()) {
            QTest::newRow(qPrintable(op + " 409 with detail")) << op << 409;
            QTest::newRow(qPrintable(op + " 204")) << op << 204;
            QTest::newRow(qPrintable(op + " 201")) << op << 201;
        }
    }
    void fixedMessageForEveryNon200()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        CannedServer server;
        // HTTP allows no body on a 204. The other statuses carry a detail and a code that must
        // both be ignored, as the checks below show.
        server.answer(status, status == 204 ? QByteArray() : QByteArray(R"({"detail":"Server says no","code":"x"})"));
        DataHarness h(server.baseUrl());
        KdsRepository repo(*h.client, h.clock);
        QFuture<void> f = callKdsOperation(repo, op);
        QVERIFY(finishes(f));
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        QCOMPARE(failure->message(), kdsFixedMessage(op));
        QCOMPARE(failure->statusCode(), std::optional<int>(status));
        // The body said "x", yet no code is passed on when the fixed text is used.
        QCOMPARE(failure->code(), std::nullopt);
    }

    // A server that takes 20 s over every answer: past the connect and send
    // limits, within the receive limit. Each operation gets its answer.
    void slowAnswerArrives_data()
    {
        QTest::addColumn<QString>("op");
        addOperationRows("answered after 20 s");
    }
    void slowAnswerArrives()
    {
        QFETCH(QString, op);
        CannedServer server;
        server.answer(409, QByteArray(R"({"detail":"Server says no"})"));
        // The request is still read and counted while held, so the test can tell that it arrived
        // although no answer has gone out.
        server.hold = true;
        DataHarness h(server.baseUrl());
        KdsRepository repo(*h.client, h.clock);
        QFuture<void> f = callKdsOperation(repo, op);
        // These waits run on real time, up to 5 s each, while the client's limits run on the
        // harness's fake clock and stay put until it is advanced.
        QVERIFY(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
        // Out on the wire once the client's one timer is its receive limit.
        QVERIFY(QTest::qWaitFor([&] { return h.clock.pendingDelays() == QList<qint64>{30'000}; }, 5000));
        // 20 of the 30 seconds pass, which leaves 10 on the receive limit, so the call must still
        // be open.
        h.clock.advance(20'000);
        // One turn of the event loop lets queued work run, so that a call ended too early would
        // show in the next check.
        QTest::qWait(0);
        QVERIFY(!f.isFinished());
        server.release();
        QVERIFY(finishes(f));
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        // The late 409 is treated like a prompt one: fixed text, status kept.
        QCOMPARE(failure->message(), kdsFixedMessage(op));
        QCOMPARE(failure->statusCode(), std::optional<int>(409));
    }

    void serverErrorBodies_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: the HTTP client's own message
        QTest::addColumn<QString>("code");
        // The rows fix the order in which a text is looked for: detail, then message, then error.
        // A null detail is passed over, but a detail of another type stops the search, so "hidden"
        // must not appear. A body that is not JSON offers no text at all.
        for (const QString &op : kdsOperationNames()) {
            QTest::newRow(qPrintable(op + " detail")) << op << QByteArray(R"({"detail":"Baza band","code":"db_busy"})")
                                                      << "Baza band" << "db_busy";
            QTest::newRow(qPrintable(op + " message")) << op << QByteArray(R"({"detail":null,"message":"M","code":""})")
                                                       << "M" << "";
            QTest::newRow(qPrintable(op + " error")) << op << QByteArray(R"({"error":"E"})") << "E" << "";
            QTest::newRow(qPrintable(op + " detail not text"))
                << op << QByteArray(R"({"detail":{"x":1},"message":"hidden"})") << "" << "";
            QTest::newRow(qPrintable(op + " html")) << op << QByteArray("<h1>Bad gateway</h1>") << "" << "";
        }
    }
    void serverErrorBodies()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        CannedServer server;
        // Unlike the 409 above, a 503 lets the server's own text through to the user.
        server.answer(503, body);
        DataHarness h(server.baseUrl());
        KdsRepository repo(*h.client, h.clock);
        QFuture<void> f = callKdsOperation(repo, op);
        QVERIFY(finishes(f));
        // This operation lets the client's ApiError out unchanged, so the message and code columns
        // go unused and only the status is compared.
        if (op == "fetchProduct") {
            // The tech card handles the client's own error.
            const auto error = failureOf<ApiError>(f);
            QVERIFY(error);
            QCOMPARE(error->response()->statusCode, 503);
            return;
        }
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        // The client's own wording is not pinned down; it just has to be there and not be the
        // message that the non-text detail overrides.
        if (message.isEmpty())
            QVERIFY(!failure->message().isEmpty() && failure->message() != "hidden");
        else
            QCOMPARE(failure->message(), message);
        QCOMPARE(failure->statusCode(), std::optional<int>(503));
        // A missing code and an empty one both compare equal to an empty string here, so rows with
        // "" accept either.
        QCOMPARE(failure->code().value_or(QString()), code);
    }

    void deadPort_data()
    {
        QTest::addColumn<QString>("op");
        addOperationRows("dead port");
    }
    void deadPort()
    {
        QFETCH(QString, op);
        // unusedPort() has closed its probe by now, so the connection is refused at once and no
        // time limit has to run out.
        DataHarness h(QStringLiteral("http://127.0.0.1:%1").arg(unusedPort()));
        KdsRepository repo(*h.client, h.clock);
        QFuture<void> f = callKdsOperation(repo, op);
        QVERIFY(finishes(f));
        if (op == "fetchProduct") {
            // As with a 503, the product call reports the client's error itself rather than a
            // KdsApiFailure.
            QCOMPARE(failureOf<ApiError>(f)->kind(), ApiErrorKind::ConnectionError);
            return;
        }
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        QVERIFY(!failure->message().isEmpty());
        // No answer came back, so there is no status to report.
        QCOMPARE(failure->statusCode(), std::nullopt);
    }

    void okWithoutBody_data()
    {
        QTest::addColumn<QString>("op");
        addOperationRows("200 empty");
    }
    void okWithoutBody()
    {
        QFETCH(QString, op);
        CannedServer server;
        // The empty content type makes the server leave that header out altogether; the reply is a
        // bare 200 with Content-Length 0.
        server.answer(200, QByteArray(), QByteArray());
        DataHarness h(server.baseUrl());
        KdsRepository repo(*h.client, h.clock);
        QFuture<void> f = callKdsOperation(repo, op);
        QVERIFY(finishes(f));
        // A missing record is a failure that still carries status 200. In the other branch
        // waitForFinished() rethrows a stored exception, so an operation that failed there would
        // not pass unnoticed.
        if (kdsExpectsRecord(op)) {
            const auto failure = failureOf<KdsApiFailure>(f);
            QVERIFY(failure);
            QCOMPARE(failure->message(), kdsFixedMessage(op));
            QCOMPARE(failure->statusCode(), std::optional<int>(200));
        } else {
            // Nothing to read: the station list is empty, the others are done.
            f.waitForFinished();
        }
    }

    void malformedBodies_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        // The bodies go wrong in different ways: cut off in mid-value, valid JSON with the wrong
        // types, 200,000 balanced brackets whose only trouble is depth, the bytes FF and FE that
        // never occur in UTF-8, and an array of numbers.
        const QList<QPair<const char *, QByteArray>> bodies{
            {"truncated", QByteArray(R"({"orders":[{"id":"o1","items":[{"id":)")},
            {"wrong type", QByteArray(R"({"orders":7,"results":"x","recipe":[],"id":5,"item":[]})")},
            {"deep nesting", QByteArray(200000, '[') + QByteArray(200000, ']')},
            {"invalid utf-8", QByteArray("{\"orders\":[{\"id\":\xff\xfe}]}")},
            {"array", QByteArray("[1,2,3]")},
        };
        for (const QString &op : kdsOperationNames()) {
            // listGroups accepts an empty answer but still reads a body when there is one, so it
            // is added by hand. The operations skipped are serveOrder and the two
            // acknowledgements.
            if (!kdsExpectsRecord(op) && op != "listGroups")
                continue;
            for (const auto &[name, body] : bodies)
                QTest::newRow(qPrintable(op + QLatin1Char(' ') + QLatin1String(name))) << op << body;
        }
    }
    void malformedBodies()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        CannedServer server;
        server.answer(200, body);
        DataHarness h(server.baseUrl());
        KdsRepository repo(*h.client, h.clock);
        QFuture<void> f = callKdsOperation(repo, op);
        QVERIFY(finishes(f));
        // A station list of numbers and the product/result records tolerate
        // some of these; what matters is a clean type error or a whole answer.
        try {
            // Rethrows whatever the call stored. Only KdsTypeError is caught, so any other
            // exception fails the test; a normal return is accepted except for the order feed.
            f.waitForFinished();
            QVERIFY2(op != "listActiveOrders", "a malformed feed was accepted");
        } catch (const KdsTypeError &error) {
            // The error has to name the key it stumbled on; an empty name would pass, a null one
            // would not.
            QVERIFY(!error.key().isNull());
        }
    }

    // Each id holds a character that means something in a URL. Left bare, "?" would start a query
    // and "#" a fragment, and "/" would add a path segment. The percent sign is escaped too, so
    // "100%" travels as "100%25" and decodes back to itself.
    void idsCannotReachAnotherEndpoint_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("slash") << "a/b" << QByteArray("a%2Fb");
        QTest::newRow("climb") << "../../groups" << QByteArray("..%2F..%2Fgroups");
        QTest::newRow("query") << "x?groupId=all" << QByteArray("x%3FgroupId%3Dall");
        QTest::newRow("fragment") << "x#y" << QByteArray("x%23y");
        QTest::newRow("percent") << "100%" << QByteArray("100%25");
        QTest::newRow("blank") << "a b" << QByteArray("a%20b");
    }
    void idsCannotReachAnotherEndpoint()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, encoded);
        CannedServer server;
        server.answer(200, QByteArray("{}"));
        DataHarness h(server.baseUrl());
        KdsRepository repo(*h.client, h.clock);
        // The same id fills both places in the path, so one row checks the order and the item
        // segment together. How the call ends is not examined, only what was sent.
        const auto f = repo.updateItemStatus(id, id, KitchenItemStatus::ready, 2, QStringLiteral("e-1"));
        QVERIFY(finishes(f));
        // The request line is compared as it came over the wire, before any decoding. For "a/b"
        // the path holds orders/a%2Fb/items/a%2Fb/status.
        QCOMPARE(server.lastRequestLine(), "PATCH /api/v1/kds/orders/" + encoded + "/items/" + encoded
                                               + "/status HTTP/1.1");
        const auto body = QJsonDocument::fromJson(server.lastBody()).object();
        // The enum value ready is sent in capitals, and the two optional arguments appear in the
        // body when given.
        QCOMPARE(body.value("status").toString(), QStringLiteral("READY"));
        QCOMPARE(body.value("quantity").toInt(), 2);
        QCOMPARE(body.value("employeeId").toString(), QStringLiteral("e-1"));
    }

    // Dots alone would still climb the path after URL handling: refused unsent.
    void dotIdsAreRefusedUnsent_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("id");
        for (const QString &op : kdsOperationNames()) {
            // The first two get no id from callKdsOperation(), and the third gets its order id
            // inside a list.
            if (op == "listActiveOrders" || op == "listGroups" || op == "bulkUpdateStatus")
                continue;
            // An empty id is refused along with the dots: it would leave a path segment with
            // nothing in it.
            for (const char *id : {"..", ".", ""})
                QTest::newRow(qPrintable(op + QStringLiteral(" '") + id + "'")) << op << QString::fromLatin1(id);
        }
    }
    void dotIdsAreRefusedUnsent()
    {
        QFETCH(QString, op);
        QFETCH(QString, id);
        CannedServer server;
        server.answer(200, QByteArray("{}"));
        DataHarness h(server.baseUrl());
        KdsRepository repo(*h.client, h.clock);
        // Passed as order id and item id alike, so the bad value reaches the operation whichever
        // of the two it uses.
        QFuture<void> f = callKdsOperation(repo, op, id, id);
        QVERIFY(finishes(f));
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        QCOMPARE(failure->message(), kdsFixedMessage(op));
        // The refusal looks like any other failure of the operation but has no status, and the
        // zero count proves that the request never left.
        QCOMPARE(failure->statusCode(), std::nullopt);
        QCOMPARE(server.requestCount(), 0);
    }

    void failureTextForm()
    {
        // The form is type(status/code): message, with "null" written for a missing part.
        // EmployeeFetchFailure has no code, so its brackets hold the status alone.
        QCOMPARE(KdsApiFailure("Bump muvaffaqiyatsiz", 409).toString(),
                 QStringLiteral("KdsApiFailure(409/null): Bump muvaffaqiyatsiz"));
        QCOMPARE(KdsApiFailure("x", std::nullopt, QStringLiteral("c")).toString(), QStringLiteral("KdsApiFailure(null/c): x"));
        QCOMPARE(AuthFailure("PIN", 401, QStringLiteral("pin_invalid")).toString(),
                 QStringLiteral("AuthFailure(401/pin_invalid): PIN"));
        QCOMPARE(AuthFailure("PIN").toString(), QStringLiteral("AuthFailure(null/null): PIN"));
        QCOMPARE(EmployeeFetchFailure("X", 503).toString(), QStringLiteral("EmployeeFetchFailure(503): X"));
        QCOMPARE(EmployeeFetchFailure("X").toString(), QStringLiteral("EmployeeFetchFailure(null): X"));
    }

    // Staff list and PIN check by answer.
    void staffListAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Usable text from the server wins at any of these statuses. Without it the status
        // decides: 403 and 204 give kLoadFailed, while 500 and 502 give kNetworkError. As in the
        // kitchen calls, a detail that is not text hides the message beside it.
        QTest::newRow("404 with detail") << 404 << QByteArray(R"({"detail":"Topilmadi"})") << "Topilmadi";
        QTest::newRow("403 without message") << 403 << QByteArray(R"({"code":"x"})") << EmployeeRepository::kLoadFailed;
        QTest::newRow("204") << 204 << QByteArray() << EmployeeRepository::kLoadFailed;
        QTest::newRow("503 message") << 503 << QByteArray(R"({"message":"Qayta urining"})") << "Qayta urining";
        QTest::newRow("502 html") << 502 << QByteArray("<html/>") << EmployeeRepository::kNetworkError;
        QTest::newRow("500 detail number hides message") << 500 << QByteArray(R"({"detail":5,"message":"m"})")
                                                         << EmployeeRepository::kNetworkError;
    }
    void staffListAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        CannedServer server;
        server.answer(status, body);
        DataHarness h(server.baseUrl());
        EmployeeRepository repo(*h.client);
        const auto f = repo.listKitchen();
        QVERIFY(finishes(f));
        const auto failure = failureOf<EmployeeFetchFailure>(f);
        QVERIFY(failure);
        // QTEST compares with the named column directly, which is why "message" is not fetched
        // above.
        QTEST(failure->message(), "message");
        QCOMPARE(failure->statusCode(), std::optional<int>(status));
    }

    void staffListFilterAndLog()
    {
        CannedServer server;
        // Two of the five stay. "Kitchen" matches because case is ignored, and e2 counts as active
        // although isActive is missing. The leading blank in e3's role is not trimmed, so it drops
        // out, as do the waiter and the inactive e5.
        server.answer(200, QByteArray(R"([
            {"id":"e1","name":"A","role":"kitchen","isActive":true,"avatar":null},
            {"id":"e2","name":"B","role":"Kitchen"},
            {"id":"e3","name":"C","role":" kitchen","isActive":true},
            {"id":"e4","name":"D","role":"waiter","isActive":true},
            {"id":"e5","name":"E","role":"kitchen","isActive":false}])"));
        DataHarness h(server.baseUrl());
        EmployeeRepository repo(*h.client);
        // Has to be set before the call that logs. The test also fails if this exact line never
        // appears, so the two counts are checked as well.
        QTest::ignoreMessage(QtInfoMsg, "Loaded 2 kitchen employee(s) of 5 total");
        const auto f = repo.listKitchen();
        QVERIFY(finishes(f));
        const auto kept = f.result();
        QCOMPARE(kept.size(), 2);
        // The order of the answer is kept.
        QCOMPARE(kept[0].id, QStringLiteral("e1"));
        QCOMPARE(kept[1].id, QStringLiteral("e2"));
    }

    void staffListMalformed_data()
    {
        // Each of these arrives with status 200 and must end in a type error for the whole list;
        // one bad element is not just skipped. The field rows carry a valid id where they can, so
        // that the fault lies in the field named.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("object") << QByteArray(R"({"employees":[]})");
        QTest::newRow("element text") << QByteArray(R"(["e1"])");
        QTest::newRow("id number") << QByteArray(R"([{"id":1}])");
        QTest::newRow("name number") << QByteArray(R"([{"id":"e","name":1}])");
        QTest::newRow("avatar number") << QByteArray(R"([{"id":"e","avatar":1}])");
        QTest::newRow("isActive text") << QByteArray(R"([{"id":"e","isActive":"yes"}])");
        QTest::newRow("truncated") << QByteArray(R"([{"id":"e")");
    }
    void staffListMalformed()
    {
        QFETCH(QByteArray, body);
        CannedServer server;
        server.answer(200, body);
        DataHarness h(server.baseUrl());
        EmployeeRepository repo(*h.client);
        const auto f = repo.listKitchen();
        QVERIFY(finishes(f));
        QVERIFY(failureOf<KdsTypeError>(f));
    }

    void staffListNullIsEmpty()
    {
        CannedServer server;
        // A JSON null is a valid answer meaning no staff, unlike the object in the malformed rows,
        // which is refused.
        server.answer(200, QByteArray("null"));
        DataHarness h(server.baseUrl());
        EmployeeRepository repo(*h.client);
        const auto f = repo.listKitchen();
        QVERIFY(finishes(f));
        QCOMPARE(f.result().size(), 0);
    }

    void pinAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Kept apart from the served status because they can differ: a waiter's correct PIN is
        // answered with 200 but reported as 403.
        QTest::addColumn<int>("failureStatus");
        QTest::addColumn<QString>("code");
        // In the code column "-" stands for no code at all, while "" is a code that was present
        // and empty. The 400 row depends on that difference.
        QTest::newRow("401 detail") << 401 << QByteArray(R"({"detail":"PIN xato","code":"pin_invalid"})")
                                    << "PIN xato" << 401 << "pin_invalid";
        QTest::newRow("409 code only") << 409 << QByteArray(R"({"code":"pin_ambiguous"})")
                                       << AuthRepository::kNotConfirmed << 409 << "pin_ambiguous";
        QTest::newRow("400 code empty text") << 400 << QByteArray(R"({"code":""})") << AuthRepository::kNotConfirmed
                                             << 400 << "";
        QTest::newRow("200 waiter") << 200 << QByteArray(R"({"user":{"id":"e4","name":"W","role":"waiter"}})")
                                    << AuthRepository::kNotACook << 403 << "-";
        QTest::newRow("200 no user") << 200 << QByteArray(R"({"ok":true})") << AuthRepository::kNoUser << 200 << "-";
        QTest::newRow("200 user text") << 200 << QByteArray(R"({"user":"e1"})") << AuthRepository::kNoUser << 200
                                       << "-";
        QTest::newRow("503 message") << 503 << QByteArray(R"({"message":"Texnik ishlar","code":"maint"})")
                                     << "Texnik ishlar" << 503 << "maint";
        QTest::newRow("500 plain") << 500 << QByteArray("oops") << AuthRepository::kNetworkError << 500 << "-";
    }
    void pinAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        CannedServer server;
        server.answer(status, body);
        DataHarness h(server.baseUrl());
        AuthRepository repo(*h.client, *h.session);
        const auto f = repo.verifyPin(QStringLiteral("1234"), QStringLiteral("e-1"));
        QVERIFY(finishes(f));
        const auto failure = failureOf<AuthFailure>(f);
        QVERIFY(failure);
        QTEST(failure->message(), "message");
        QTEST(failure->statusCode().value_or(-1), "failureStatus");
        // Unlike the kitchen check, this one tells a missing code from an empty one.
        QCOMPARE(failure->code().value_or(QStringLiteral("-")), code);
        // No refused answer may leave a session behind, not even the 200 that names a real user in
        // the wrong role.
        QVERIFY(!h.session->isLoggedIn());
        const auto sent = QJsonDocument::fromJson(server.lastBody()).object();
        QCOMPARE(sent.value("pin").toString(), QStringLiteral("1234"));
        QCOMPARE(sent.value("employeeId").toString(), QStringLiteral("e-1"));
    }

    void pinMalformed_data()
    {
        // These differ from the "no user" rows, where an object without a usable user gives an
        // AuthFailure. Here the answer is not an object, is cut off, or holds a user whose id or
        // role cannot be read, and that is a type error.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("truncated") << QByteArray(R"({"user":{"id":)");
        QTest::newRow("user id missing") << QByteArray(R"({"user":{"role":"kitchen"}})");
        QTest::newRow("role number") << QByteArray(R"({"user":{"id":"e","role":1}})");
    }
    void pinMalformed()
    {
        QFETCH(QByteArray, body);
        CannedServer server;
        server.answer(200, body);
        DataHarness h(server.baseUrl());
        AuthRepository repo(*h.client, *h.session);
        const auto f = repo.verifyPin(QStringLiteral("1234"));
        QVERIFY(finishes(f));
        QVERIFY(failureOf<KdsTypeError>(f));
        // The session must stay closed even when the role was right and only the id was missing.
        QVERIFY(!h.session->isLoggedIn());
    }

    void emptyPinSendsNothing()
    {
        CannedServer server;
        DataHarness h(server.baseUrl());
        AuthRepository repo(*h.client, *h.session);
        // An empty PIN is turned down before any request is made, hence no status and a count of
        // zero.
        const auto f = repo.verifyPin(QString());
        QVERIFY(finishes(f));
        const auto failure = failureOf<AuthFailure>(f);
        QCOMPARE(failure->message(), AuthRepository::kEmptyPin);
        QCOMPARE(failure->statusCode(), std::nullopt);
        QCOMPARE(server.requestCount(), 0);
        // Blanks are a PIN like any other.
        QVERIFY(finishes(repo.verifyPin(QStringLiteral(" "))));
        // No answer was set, so the server replied with its default 200 and empty body. How that
        // call ended is left open; only the sending matters.
        QCOMPARE(server.requestCount(), 1);
    }

    void refusedConnectionMessages()
    {
        DataHarness h(QStringLiteral("http://127.0.0.1:%1").arg(unusedPort()));
        AuthRepository auth(*h.client, *h.session);
        EmployeeRepository staff(*h.client);
        // Both calls start before either is waited for, so they are under way on the one client
        // together.
        const auto pin = auth.verifyPin(QStringLiteral("1234"));
        const auto list = staff.listKitchen();
        QVERIFY(finishes(pin) && finishes(list));
        // A refused connection has its own text in both repositories, distinct from the
        // kNetworkError expected for a 500 with no usable message.
        QCOMPARE(failureOf<AuthFailure>(pin)->message(), AuthRepository::kCannotConnect);
        QCOMPARE(failureOf<EmployeeFetchFailure>(list)->message(), EmployeeRepository::kCannotConnect);
        QCOMPARE(failureOf<EmployeeFetchFailure>(list)->statusCode(), std::nullopt);
    }
};

// Runs under a QCoreApplication: no display is needed, but the sockets and futures still get their
// event loop.
QTEST_GUILESS_MAIN(TestKdsDataAnswers)
#include "tst_kds_data_answers.moc"
