/*
 * Checks the rules that the kitchen entities carry themselves: reading enums from wire text,
 * counting the lines that belong to this screen, deciding whether an order has stop content, and
 * working out what is still to be fired. Two helpers build small lines and cancellations, and the
 * tests put them into orders and query the result. Copies made with copyWith are compared with
 * their originals to show that only the named fields change. The entities are built directly,
 * without JSON, so the wire reader plays no part here.
 */
#include "features/kds/domain/entities/KdsBoardFeed.h"
#include "features/kds/domain/entities/KdsEnums.h"
#include "features/kds/domain/entities/OrderEntity.h"

#include <QTest>

#include <limits>

namespace {

// The line belongs to this screen unless a routing is given. One ordered and one fired means that
// nothing is waiting.
OrderItemEntity line(const QString &id, KitchenItemStatus status, KdsRouting routing = KdsRouting::mine)
{
    OrderItemEntity item;
    item.id = id;
    item.productName = QStringLiteral("Plov");
    item.quantity = 1;
    item.orderedQuantity = 1;
    item.status = status;
    item.routing = routing;
    return item;
}

// A cancellation is live as long as it has no acknowledgement time; which time is set does not
// matter to these tests.
KdsCancellationEntity cancellation(const QString &id, bool acknowledged)
{
    KdsCancellationEntity c;
    c.id = id;
    c.productName = QStringLiteral("Lagman");
    c.amount = 1;
    if (acknowledged)
        c.acknowledgedAt = QDateTime(QDate(2026, 3, 14), QTime(12, 0));
    return c;
}

} // namespace

class TestKdsEntities : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Unknown text falls back to a default value, so a value whose text is not recognised comes
    // back as that default and fails the comparison, unless it is the default itself.
    void wireTextsRoundTrip()
    {
        for (auto s : kAllKitchenItemStatuses)
            QCOMPARE(kitchenItemStatusFromWire(wire(s)), s);
        for (auto s : kAllOrderStatuses)
            QCOMPARE(orderStatusFromWire(wire(s)), s);
        for (auto t : kAllOrderTypes)
            QCOMPARE(orderTypeFromWire(wire(t)), t);
        for (auto s : kAllOrderSources)
            QCOMPARE(orderSourceFromWire(wire(s)), s);
        for (auto r : kAllKdsRoutings)
            QCOMPARE(kdsRoutingFromWire(wire(r)), r);
        // The loops would also pass if both directions shared the same wrong spelling, so two
        // texts are fixed literally.
        QCOMPARE(wire(KitchenItemStatus::cooking), QStringLiteral("COOKING"));
        QCOMPARE(wire(KdsRouting::other), QStringLiteral("other"));
    }

    void orderStatusParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OrderStatus>("expected");
        // Letter case is ignored, and the wire's in_progress is the status called cooking here.
        QTest::newRow("small in_progress") << "in_progress" << OrderStatus::cooking;
        QTest::newRow("READY") << "READY" << OrderStatus::ready;
        QTest::newRow("Cancelled") << "Cancelled" << OrderStatus::cancelled;
        // SERVED and CONFIRMED have no status of their own, so they fall back to newOrder just
        // like a missing text.
        QTest::newRow("SERVED") << "SERVED" << OrderStatus::newOrder;
        QTest::newRow("CONFIRMED") << "CONFIRMED" << OrderStatus::newOrder;
        QTest::newRow("missing") << QString() << OrderStatus::newOrder;
    }
    void orderStatusParsing()
    {
        QFETCH(QString, text);
        QFETCH(OrderStatus, expected);
        QCOMPARE(orderStatusFromWire(text), expected);
    }

    // Each enum has its own fallback: pending, mine, dineIn and own. An unknown routing therefore
    // leaves the line on this screen instead of hiding it.
    void otherEnumsFromWire()
    {
        QCOMPARE(kitchenItemStatusFromWire(QStringLiteral("DONE")), KitchenItemStatus::pending);
        QCOMPARE(kitchenItemStatusFromWire(QString()), KitchenItemStatus::pending);
        QCOMPARE(kitchenItemStatusFromWire(QStringLiteral("cooking")), KitchenItemStatus::cooking);
        QCOMPARE(kdsRoutingFromWire(QStringLiteral("OTHER")), KdsRouting::other);
        QCOMPARE(kdsRoutingFromWire(QStringLiteral("shared")), KdsRouting::mine);
        QCOMPARE(orderTypeFromWire(QStringLiteral("takeaway")), OrderType::takeaway);
        QCOMPARE(orderTypeFromWire(QStringLiteral("PICKUP")), OrderType::dineIn);
        QCOMPARE(orderSourceFromWire(QStringLiteral("yandex_eats")), OrderSource::yandexEats);
        QCOMPARE(orderSourceFromWire(QStringLiteral("WOLT")), OrderSource::own);
    }

    void completionAndCounts_data()
    {
        QTest::addColumn<QList<OrderItemEntity>>("items");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("done");
        QTest::addColumn<bool>("complete");
        // Zero of zero is not complete; otherwise an order without lines would count as finished.
        QTest::newRow("no lines") << QList<OrderItemEntity>{} << 0 << 0 << false;
        QTest::newRow("all other") << QList{line("a", KitchenItemStatus::ready, KdsRouting::other)} << 0 << 0 << false;
        // Lines routed elsewhere count neither in the total nor against completion: one ready line
        // of our own gives 1 of 1, although the other is still pending.
        QTest::newRow("mine ready, other pending")
            << QList{line("a", KitchenItemStatus::ready), line("b", KitchenItemStatus::pending, KdsRouting::other)}
            << 1 << 1 << true;
        QTest::newRow("one of two ready")
            << QList{line("a", KitchenItemStatus::ready), line("b", KitchenItemStatus::cooking)} << 2 << 1 << false;
    }
    void completionAndCounts()
    {
        QFETCH(QList<OrderItemEntity>, items);
        OrderEntity order;
        order.items = items;
        QTEST(order.totalItems(), "total");
        QTEST(order.doneItems(), "done");
        QTEST(order.isScreenComplete(), "complete");
        // The total has to agree with the list of actionable lines, so both must use the same
        // routing rule.
        QCOMPARE(order.actionableItems().size(), order.totalItems());
    }

    // Any one of three things is enough: the stop flag, a cancelled status, or a cancellation that
    // nobody has acknowledged. Acknowledged cancellations alone do not count.
    void stopContent_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<OrderStatus>("status");
        QTest::addColumn<QList<KdsCancellationEntity>>("cancellations");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << false << OrderStatus::cooking << QList<KdsCancellationEntity>{} << false;
        QTest::newRow("acknowledged only") << false << OrderStatus::cooking << QList{cancellation("c", true)} << false;
        QTest::newRow("live cancellation") << false << OrderStatus::cooking << QList{cancellation("c", false)} << true;
        QTest::newRow("stop") << true << OrderStatus::newOrder << QList<KdsCancellationEntity>{} << true;
        QTest::newRow("cancelled") << false << OrderStatus::cancelled << QList<KdsCancellationEntity>{} << true;
    }
    void stopContent()
    {
        QFETCH(bool, stop);
        QFETCH(OrderStatus, status);
        QFETCH(QList<KdsCancellationEntity>, cancellations);
        OrderEntity order;
        order.stop = stop;
        order.status = status;
        order.cancellations = cancellations;
        QTEST(order.hasStopContent(), "expected");
    }

    void liveCancellationsKeepOrder()
    {
        OrderEntity order;
        // The acknowledged one sits in the middle, so the result shows both that it is dropped and
        // that the others keep their order.
        order.cancellations = {cancellation("a", false), cancellation("b", true), cancellation("c", false)};
        const auto live = order.liveCancellations();
        QCOMPARE(live.size(), 2);
        QCOMPARE(live[0].id, QStringLiteral("a"));
        QCOMPARE(live[1].id, QStringLiteral("c"));
    }

    // The result is ordered minus fired, held between zero and the largest int. Weighed lines have
    // no pieces to wait for and give 0.
    void unfiredQuantity_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("ordered");
        QTest::addColumn<int>("fired");
        QTest::addColumn<int>("expected");
        QTest::newRow("two waiting") << "pcs" << 5 << 3 << 2;
        QTest::newRow("all fired") << "pcs" << 3 << 3 << 0;
        // 2 - 3 would be -1; more fired than ordered means that nothing is waiting.
        QTest::newRow("more fired than ordered") << "pcs" << 2 << 3 << 0;
        QTest::newRow("weighed") << "kg" << 5 << 1 << 0;
        // What the wire reader makes of numbers beyond int: clamped to its ends.
        constexpr int most = std::numeric_limits<int>::max();
        constexpr int least = std::numeric_limits<int>::min();
        // The true difference is one more than int can hold, so plain int subtraction would
        // overflow. The result stays at the largest int.
        QTest::newRow("largest order, negative fired") << "pcs" << most << -1 << most;
        QTest::newRow("ends of the range") << "pcs" << most << least << most;
        // The true difference is far below zero. Wrapped to 32 bits it would come out as 1, so
        // this row catches a clamp applied after the overflow.
        QTest::newRow("least order") << "pcs" << least << most << 0;
    }
    void unfiredQuantity()
    {
        QFETCH(QString, unit);
        QFETCH(int, ordered);
        QFETCH(int, fired);
        OrderItemEntity item;
        item.unit = unit;
        item.orderedQuantity = ordered;
        item.quantity = fired;
        QTEST(item.unfiredQuantity(), "expected");
    }

    void copiesChangeOnlyWhatIsNamed()
    {
        OrderItemEntity item = line("a", KitchenItemStatus::pending);
        item.comboName = QStringLiteral("Lunch");
        item.comboInstanceId = QStringLiteral("combo-1");
        // Only the status is named, so the combo fields must carry over from the original.
        const OrderItemEntity cooked = item.copyWith({.status = KitchenItemStatus::cooking});
        QCOMPARE(cooked.status, KitchenItemStatus::cooking);
        QCOMPARE(cooked.comboName, item.comboName);
        QCOMPARE(cooked.comboInstanceId, item.comboInstanceId);
        // Setting the status back must give an equal item, which shows that the first copy changed
        // nothing else that the comparison looks at.
        QVERIFY(cooked.copyWith({.status = KitchenItemStatus::pending}) == item);
        QVERIFY(item.copyWith({}) == item);

        OrderEntity order;
        order.id = QStringLiteral("o1");
        order.source = OrderSource::telegram;
        order.items = {item};
        order.stop = true;
        const OrderEntity changed = order.copyWith({.status = OrderStatus::ready, .items = QList{cooked}});
        QCOMPARE(changed.source, OrderSource::telegram);
        QCOMPARE(changed.status, OrderStatus::ready);
        QCOMPARE(changed.items.first().status, KitchenItemStatus::cooking);
        QVERIFY(changed.stop);
        // The original order still holds its pending line, so a copy does not write through to the
        // order it came from.
        QCOMPARE(order.items.first().status, KitchenItemStatus::pending);
        QVERIFY(order.copyWith({}) == order);

        // Setting the acknowledgement time is all it takes to make a cancellation stop being live.
        const auto acked = cancellation("c", false).copyWith({.acknowledgedAt = QDateTime::currentDateTime()});
        QVERIFY(!acked.isLive());
    }

    void targetsByServiceMode()
    {
        // Designated initialisers have to follow the order in which the fields are declared.
        const KdsTargetsDto targets{.dineIn = 15, .takeaway = 10, .delivery = 0};
        QCOMPARE(targets.minutesFor(OrderType::dineIn), 15);
        QCOMPARE(targets.minutesFor(OrderType::takeaway), 10);
        // A target of 0 is returned as it is and not replaced by the default of 20, which applies
        // only to a field that was not set.
        QCOMPARE(targets.minutesFor(OrderType::delivery), 0);
        QCOMPARE(KdsTargetsDto{}.minutesFor(OrderType::delivery), 20);
    }
};

QTEST_GUILESS_MAIN(TestKdsEntities)
#include "tst_kds_entities.moc"
