// The lines a card draws and the tickets the board shows, by the board settings.
#include "features/kds/domain/rules/KdsBoardViews.h"

#include "RuleFixtures.h"

#include <QRandomGenerator>
#include <QTest>

using namespace RuleFixtures;
using S = KitchenItemStatus;

Q_DECLARE_METATYPE(KdsItemSort)

namespace {

QStringList idsOf(const QList<OrderItemEntity> &lines)
{
    QStringList ids;
    for (const OrderItemEntity &l : lines)
        ids << l.id;
    return ids;
}

QStringList idsOf(const QList<OrderEntity> &orders)
{
    QStringList ids;
    for (const OrderEntity &o : orders)
        ids << o.id;
    return ids;
}

// Only the two settings under test change and the rest keep their defaults. An empty status set
// means no filter.
KdsBoardSettings showing(OrderedSet<S> statuses, KdsItemSort sort)
{
    return KdsBoardSettings::defaults().copyWith({.visibleStatuses = statuses, .itemSort = sort});
}

// Gives each ticket one line whose id derives from the ticket's. Order type and fire time are what
// the board filter and its sorting look at.
OrderEntity ticket(const QString &id, OrderType type, QDateTime firedAt)
{
    OrderEntity o = order(id, {line(id + "-1")});
    o.orderType = type;
    o.firedAt = firedAt;
    return o;
}

} // namespace

// Two levels of filtering are tested apart: visibleItemsFor picks the lines within a card, and
// kdsFilterOrders picks and orders the tickets. The settings for one must not affect the other.
class TestKdsRulesViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visibleItems_data();
    void visibleItems();
    void hiddenLinesKeepTheTicket();
    void filteredOrders_data();
    void filteredOrders();
    void filteredOrderIgnoresInputOrder();
};

void TestKdsRulesViews::visibleItems_data()
{
    QTest::addColumn<OrderedSet<S>>("statuses");
    QTest::addColumn<KdsItemSort>("sort");
    QTest::addColumn<QStringList>("ids");
    // Server order: 1..5.
    QTest::newRow("all, by fire time") << OrderedSet<S>{} << KdsItemSort::firedAt
                                       << QStringList{"4", "3", "5", "1", "2"};
    // Naming all three statuses lets every line through, just as the empty set does in the row
    // above.
    QTest::newRow("all, by name") << OrderedSet<S>{S::pending, S::cooking, S::ready} << KdsItemSort::name
                                  << QStringList{"4", "5", "2", "1", "3"};
    QTest::newRow("all, by status") << OrderedSet<S>{} << KdsItemSort::status << QStringList{"5", "2", "4", "3", "1"};
    QTest::newRow("waiting and cooking, by status")
        << OrderedSet<S>{S::pending, S::cooking} << KdsItemSort::status << QStringList{"5", "2", "4", "3"};
    QTest::newRow("ready only") << OrderedSet<S>{S::ready} << KdsItemSort::name << QStringList{"1"};
}

void TestKdsRulesViews::visibleItems()
{
    QFETCH(OrderedSet<S>, statuses);
    QFETCH(KdsItemSort, sort);
    QFETCH(QStringList, ids);
    // The ids follow the input order and no expected list is simply 1 to 5, so returning the lines
    // unsorted would fail.
    const OrderEntity o = order("o", {named("1", "Shashlik", S::ready, at(2)), named("2", "Lagman", S::pending, at(5)),
                                      named("3", "Somsa", S::cooking, std::nullopt),
                                      named("4", "Achichuk", S::cooking, std::nullopt),
                                      named("5", "Borsch", S::pending, at(2))});
    QCOMPARE(idsOf(visibleItemsFor(o, showing(statuses, sort))), ids);
}

void TestKdsRulesViews::hiddenLinesKeepTheTicket()
{
    // Both lines are ready while the settings show only pending and cooking, so the card has
    // nothing to draw. The ticket must still stay on the board.
    const OrderEntity allReady = order("o", {line("a", S::ready), line("b", S::ready)});
    const KdsBoardSettings settings = showing({S::pending, S::cooking}, KdsItemSort::firedAt);
    QVERIFY(visibleItemsFor(allReady, settings).isEmpty());
    QCOMPARE(idsOf(kdsFilterOrders({allReady}, settings)), QStringList{"o"});
}

// A ticket passes when its order type is chosen, or when it carries stop content: a stop, a
// cancelled status or an unacknowledged cancellation.
void TestKdsRulesViews::filteredOrders_data()
{
    QTest::addColumn<QList<OrderEntity>>("orders");
    QTest::addColumn<OrderedSet<OrderType>>("modes");
    QTest::addColumn<QStringList>("ids");

    OrderEntity stoppedDineIn = ticket("stopped", OrderType::dineIn, at(1));
    stoppedDineIn.stop = true;
    OrderEntity cancelledDelivery = ticket("cancelled", OrderType::delivery, at(2));
    cancelledDelivery.status = OrderStatus::cancelled;
    OrderEntity liveCancel = ticket("live-cancel", OrderType::dineIn, at(3));
    liveCancel.cancellations = {cancellation("c", false)};
    // Differs from the ticket above only in its id and in the flag of its cancellation, so the two
    // show that an acknowledged one no longer keeps a ticket visible.
    OrderEntity ackCancel = ticket("ack-cancel", OrderType::dineIn, at(3));
    ackCancel.cancellations = {cancellation("c", true)};
    const OrderEntity dineIn = ticket("dine", OrderType::dineIn, at(0));
    const OrderEntity takeaway = ticket("take", OrderType::takeaway, at(4));
    // Deliberately listed out of time order, so the expected lists also prove the sorting.
    const QList<OrderEntity> all{takeaway, ackCancel, liveCancel, cancelledDelivery, stoppedDineIn, dineIn};

    // Three tickets of other types stay because of their stop content. The plain dine-in ticket
    // and the one with the acknowledged cancellation go.
    QTest::newRow("only takeaway keeps stop content")
        << all << OrderedSet<OrderType>{OrderType::takeaway}
        << QStringList{"stopped", "cancelled", "live-cancel", "take"};
    // Tickets sort by fire time. Both cancellation tickets were fired at minute 3, so their ids
    // decide and "ack-cancel" comes first.
    QTest::newRow("empty set shows all") << all << OrderedSet<OrderType>{}
                                         << QStringList{"dine", "stopped", "cancelled", "ack-cancel", "live-cancel",
                                                        "take"};
    // Ids compare by character code, so capital "B" comes before "a"; a comparison that ignored
    // case would put "a" first.
    QTest::newRow("same instant ordered by id")
        << QList<OrderEntity>{ticket("b", OrderType::dineIn, at(1)), ticket("B", OrderType::dineIn, at(1)),
                              ticket("a", OrderType::dineIn, at(1))}
        << OrderedSet<OrderType>{OrderType::dineIn} << QStringList{"B", "a", "b"};
}

void TestKdsRulesViews::filteredOrders()
{
    QFETCH(QList<OrderEntity>, orders);
    QFETCH(OrderedSet<OrderType>, modes);
    QFETCH(QStringList, ids);
    const KdsBoardSettings settings = KdsBoardSettings::defaults().copyWith({.serviceModes = modes});
    QCOMPARE(idsOf(kdsFilterOrders(orders, settings)), ids);
}

void TestKdsRulesViews::filteredOrderIgnoresInputOrder()
{
    // A fixed seed keeps the fire times and shuffles the same on every run.
    QRandomGenerator random(3);
    QList<OrderEntity> orders;
    // Twenty tickets share four possible instants, so ties are certain and the order depends on
    // the id as tie-break.
    for (int i = 0; i < 20; ++i)
        orders << ticket(QStringLiteral("t%1").arg(i), OrderType::dineIn, at(random.bounded(4)));
    const QStringList expected = idsOf(kdsFilterOrders(orders, KdsBoardSettings::defaults()));
    for (int round = 0; round < 20; ++round) {
        // Each round shuffles the list left by the round before, while the expected order was
        // taken once from the first arrangement.
        std::shuffle(orders.begin(), orders.end(), random);
        QCOMPARE(idsOf(kdsFilterOrders(orders, KdsBoardSettings::defaults())), expected);
    }
}

QTEST_GUILESS_MAIN(TestKdsRulesViews)
#include "tst_kds_rules_views.moc"
