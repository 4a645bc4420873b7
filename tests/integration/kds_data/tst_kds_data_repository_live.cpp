// The kitchen repository against the POS simulator: every operation's happy
// path as the server really answers it, and the simulator's own faults.
#include "DataHarness.h"
#include "KdsOperations.h"

#include "PosSimulator.h"

#include "features/kds/data/KdsMapper.h"
#include "features/kds/data/KdsRepository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using TestSupport::failureOf;

// Most tests here look at both ends of a call: the future shows what the repository made of the
// answer, and the simulator shows what request it received. The simulator reports its latest
// request, so the checks on one call have to come before the next call is made. init() builds the
// harness, the simulator and the repository anew for each test.
class TestKdsDataRepositoryLive : public QObject {
    Q_OBJECT

    std::unique_ptr<DataHarness> h;
    std::unique_ptr<PosSimulator> sim;
    // Built from the harness's client and clock, so it is declared last and released first.
    std::unique_ptr<KdsRepository> repo;

    // A fresh order with one fired line; returns {orderId, lineId}.
    QPair<QString, QString> newOrder(const QString &productId = QStringLiteral("p-manti"), int quantity = 3)
    {
        // The default of three units leaves room for work on part of a line: lineStatus() readies
        // one of them, and stopsAndCancellations() cancels one unit twice.
        const QJsonObject order = sim->addOrder(QJsonObject{
            {"items", QJsonArray{QJsonObject{{"productId", productId}, {"quantity", quantity}}}}});
        return {order.value("id").toString(),
                order.value("items").toArray().first().toObject().value("id").toString()};
    }

    // An empty or unreadable body also comes out as an empty object. Where "{}" and no body must
    // be told apart, compare lastRequestBody() itself.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(sim->lastRequestBody()).object(); }
    // The target is a path with its query and no host, which QUrl parses as a relative URL.
    QUrlQuery lastQuery() const { return QUrlQuery(QUrl(sim->lastRequestTarget()).query()); }

private Q_SLOTS:
    void init()
    {
        // The simulator shares the client's fake clock so delays and timeouts line up.
        h = std::make_unique<DataHarness>();
        sim = std::make_unique<PosSimulator>(PosSimulatorOptions{}, h->clock);
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        h->pointAt(sim->baseUrl());
        repo = std::make_unique<KdsRepository>(*h->client, h->clock);
    }

    void cleanup()
    {
        repo.reset();
        sim.reset();
        h.reset();
    }

    void activeOrders()
    {
        const auto all = repo->listActiveOrders({});
        QVERIFY(finishes(all));
        // Without groups the feed request leaves the parameter out, unlike bulkUpdateStatus() and
        // bumpOrder(), which send it empty.
        QVERIFY(!QUrlQuery(QUrl(sim->lastRequestTarget()).query()).hasQueryItem("groupId"));
        const KdsFeedDto feed = all.result();
        QVERIFY(!feed.orders.isEmpty());
        const KdsBoardFeed mapped = KdsMapper::feedFromDto(feed, h->clock.now());
        // The mapper must not drop an order that the server sent.
        QCOMPARE(mapped.orders.size(), feed.orders.size());

        const auto hot = repo->listActiveOrders({"hot", "cold"});
        QVERIFY(finishes(hot));
        // Fully decoded, so that a comma sent as "%2C" and a bare one compare the same.
        QCOMPARE(lastQuery().queryItemValue("groupId", QUrl::FullyDecoded), QStringLiteral("hot,cold"));
        QCOMPARE(sim->lastRequestHeader("X-Branch-Id"), QByteArray("branch-1"));
    }

    void groups()
    {
        const auto f = repo->listGroups();
        QVERIFY(finishes(f));
        const auto groups = f.result();
        QVERIFY(groups.size() >= 2);
        QVERIFY(!groups.first().value("id").toString().isEmpty());
    }

    void lineStatus()
    {
        const auto [orderId, lineId] = newOrder();
        const auto f = repo->updateItemStatus(orderId, lineId, KitchenItemStatus::cooking, std::nullopt,
                                              QStringLiteral("e-1"));
        QVERIFY(finishes(f));
        const KdsItemStatusResultDto result = f.result();
        QCOMPARE(sim->lastRequestMethod(), QStringLiteral("PATCH"));
        QVERIFY(!sim->lastRequestHeader("Idempotency-Key").isEmpty());
        // The exact body shows that a missing quantity, which stands for the whole line, is left
        // out rather than sent as null.
        QCOMPARE(lastBody(), (QJsonObject{{"status", "COOKING"}, {"employeeId", "e-1"}}));
        QCOMPARE(kitchenItemStatusFromWire(result.itemStatus), KitchenItemStatus::cooking);
        QVERIFY(result.item);
        QCOMPARE(KdsMapper::itemFromDto(*result.item).status, KitchenItemStatus::cooking);

        // Part of the line, by units, without a known cook.
        auto part = repo->updateItemStatus(orderId, lineId, KitchenItemStatus::ready, 1, std::nullopt);
        QVERIFY(finishes(part));
        QCOMPARE(lastBody(), (QJsonObject{{"status", "READY"}, {"quantity", 1}}));
        // finishes() is also satisfied by a failed future. waitForFinished() rethrows a stored
        // exception, so a refusal fails the test here although the result is not looked at.
        part.waitForFinished();
    }

    void unknownIdsGiveTheFixedMessage_data()
    {
        QTest::addColumn<QString>("op");
        for (const QString &op : kdsOperationNames()) {
            // The two list calls take no id that could be unknown, and bulkUpdateStatus() answers
            // with a list of results, one per order, rather than for a single id.
            if (op != "listActiveOrders" && op != "listGroups" && op != "bulkUpdateStatus")
                QTest::newRow(qPrintable(op)) << op;
        }
    }
    void unknownIdsGiveTheFixedMessage()
    {
        QFETCH(QString, op);
        // The results differ in type from operation to operation; as QFuture<void> they share one
        // test body, which needs just the failure.
        QFuture<void> f = callKdsOperation(*repo, op, QStringLiteral("no-such-order"), QStringLiteral("nope"));
        QVERIFY(finishes(f));
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        // The server's "detail" is not shown for a 4xx.
        QCOMPARE(failure->message(), kdsFixedMessage(op));
        QCOMPARE(failure->statusCode(), std::optional<int>(404));
    }

    void bulkBumpServeRecall()
    {
        const auto [a, lineA] = newOrder();
        const auto [b, lineB] = newOrder(QStringLiteral("p-plov"), 1);

        const auto bulk = repo->bulkUpdateStatus({}, {a, b}, QStringLiteral("preparing"));
        QVERIFY(finishes(bulk));
        // Presence is checked on its own because queryItemValue() gives an empty string both for a
        // missing key and for an empty value.
        QVERIFY(QUrlQuery(QUrl(sim->lastRequestTarget()).query()).hasQueryItem("groupId"));
        QCOMPARE(lastQuery().queryItemValue("groupId"), QString());
        QCOMPARE(lastBody().value("targetStatus").toString(), QStringLiteral("preparing"));
        QCOMPARE(lastBody().value("orderIds").toArray(), (QJsonArray{a, b}));
        // Two orders went in, so two results must come back.
        QCOMPARE(bulk.result().results.size(), 2);

        const auto bump = repo->bumpOrder(a, {});
        QVERIFY(finishes(bump));
        QCOMPARE(bump.result().id, a);
        QVERIFY(lastQuery().hasQueryItem("groupId"));

        // The recall follows the bump of the same order, so there is a bumped order to bring back.
        const auto recall = repo->recallOrder(a, {"hot"}, QStringLiteral("preparing"));
        QVERIFY(finishes(recall));
        QCOMPARE(recall.result().id, a);
        QCOMPARE(lastQuery().queryItemValue("targetStatus"), QStringLiteral("preparing"));
        QCOMPARE(lastQuery().queryItemValue("groupId"), QStringLiteral("hot"));
        // Group and target status travel in the query, and nothing is sent as a body.
        QVERIFY(sim->lastRequestBody().isEmpty());

        auto served = repo->serveOrder(b);
        QVERIFY(finishes(served));
        // Rethrows a stored failure, as in lineStatus().
        served.waitForFinished();
    }

    void stopsAndCancellations()
    {
        const auto [orderId, lineId] = newOrder();
        // The line has three units, so this cancellation and the next one, of one unit each, still
        // leave one on the order.
        const QString cancellationId = sim->cancelLine(orderId, lineId, 1, QStringLiteral("Mijoz voz kechdi"));
        QVERIFY(!cancellationId.isEmpty());

        const auto anonymous = repo->acknowledgeCancellation(cancellationId, std::nullopt);
        QVERIFY(finishes(anonymous));
        // Compared as raw bytes: an anonymous acknowledgement sends an empty object, which
        // lastBody() could not tell from no body at all.
        QCOMPARE(sim->lastRequestBody(), QByteArray("{}"));
        QVERIFY(anonymous.result().has_value());

        const QString second = sim->cancelLine(orderId, lineId, 1);
        const auto signedAck = repo->acknowledgeCancellation(second, QStringLiteral("e-2"));
        QVERIFY(finishes(signedAck));
        QCOMPARE(lastBody(), (QJsonObject{{"employeeId", "e-2"}}));
        // The time of the acknowledgement follows the shared fake clock, so it is compared with
        // that clock and not with the system's date.
        QCOMPARE(signedAck.result()->date(), h->clock.now().date());

        // The order has to be stopped first, so that there is a stop to acknowledge.
        sim->stopOrder(orderId, QStringLiteral("Kutib turing"));
        auto stop = repo->acknowledgeStop(orderId);
        QVERIFY(finishes(stop));
        stop.waitForFinished();
    }

    void product()
    {
        const auto f = repo->fetchProduct(QStringLiteral("p-plov"));
        QVERIFY(finishes(f));
        const KdsProductDto p = f.result();
        QVERIFY(p.recipe && !p.recipe->items.isEmpty());
        // The image must come as an absolute address on this server, ready to be fetched without
        // joining it to the base URL.
        QVERIFY(p.image && p.image->startsWith(sim->baseUrl()));
    }

    void serverErrorShowsDetail_data()
    {
        QTest::addColumn<QString>("op");
        // Unlike the test for unknown ids, this one leaves no operation out.
        for (const QString &op : kdsOperationNames())
            QTest::newRow(qPrintable(op)) << op;
    }
    void serverErrorShowsDetail()
    {
        QFETCH(QString, op);
        sim->setErrorRate(100);
        QFuture<void> f = callKdsOperation(*repo, op);
        QVERIFY(finishes(f));
        // On a 500 this operation fails with ApiError instead of KdsApiFailure, so the status is
        // read from the response it carries.
        if (op == "fetchProduct") {
            QCOMPARE(failureOf<ApiError>(f)->response()->statusCode, 500);
            return;
        }
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Simulated server error"));
        QCOMPARE(failure->statusCode(), std::optional<int>(500));
        QCOMPARE(failure->code(), std::optional<QString>(QStringLiteral("simulated")));
    }

    void malformedFeedIsATypeError()
    {
        sim->setMalformedJson(true);
        const auto f = repo->listActiveOrders({"hot"});
        QVERIFY(finishes(f));
        // An answer that arrived but could not be read has a failure type of its own, apart from
        // the KdsApiFailure used for refusals and timeouts.
        QVERIFY(failureOf<KdsTypeError>(f));
    }

    void slowServerTimesOut()
    {
        sim->setResponseDelay(120'000);
        const int before = sim->requestCount();
        const auto f = repo->listActiveOrders({"hot"});
        // The request must have arrived before the clock moves; the simulator then holds its
        // answer back for 120 s of fake time.
        QVERIFY(QTest::qWaitFor([&] { return sim->requestCount() > before; }, 10'000));
        // Shows that it is the advance below that ends the call, and not an early failure.
        QVERIFY(!f.isFinished());
        h->clock.advance(31'000);
        QVERIFY(finishes(f));
        const auto failure = failureOf<KdsApiFailure>(f);
        QVERIFY(failure);
        // A timeout brings no HTTP status, but there must still be a message to show.
        QCOMPARE(failure->statusCode(), std::nullopt);
        QVERIFY(!failure->message().isEmpty());
    }
};

// Needs no more than a QCoreApplication, since nothing is drawn.
QTEST_GUILESS_MAIN(TestKdsDataRepositoryLive)
#include "tst_kds_data_repository_live.moc"
