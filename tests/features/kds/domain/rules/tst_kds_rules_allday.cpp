// The all-day counts: how many of each dish the board's tickets still need.
#include "features/kds/domain/rules/KdsAllDayCounts.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"

#include "RuleFixtures.h"

#include <QTest>

using namespace RuleFixtures;
using S = KitchenItemStatus;

// Lets QTest hold a list of tickets as a column value, since addColumn and QFETCH find the type
// through Qt's meta type system.
Q_DECLARE_METATYPE(QList<OrderEntity>)

namespace {

// Derives the product id from the name, so two dishes with one name are the same product and can
// still differ in unit, amount and status. A weighed line has quantity 1 whatever its weight,
// while a counted one has its amount cut to a whole number: 0.35 kg gives 1, 3 pcs gives 3.
OrderItemEntity dish(const QString &id, const QString &name, double amount, S status = S::pending,
                     const QString &unit = QStringLiteral("pcs"))
{
    OrderItemEntity item = line(id, status);
    item.productId = QStringLiteral("p-") + name;
    item.productName = name;
    item.unit = unit;
    item.amount = amount;
    item.quantity = unit == QLatin1String("kg") ? 1 : int(amount);
    return item;
}

// Works on its own copy, like the wrappers below, so calls can be nested around dish() or order()
// inside a table row.
OrderItemEntity partlyReady(OrderItemEntity item, int ready)
{
    item.readyQuantity = ready;
    return item;
}

OrderItemEntity foreign(OrderItemEntity item)
{
    item.routing = KdsRouting::other;
    return item;
}

// Lines given the same instance text are parts of one set, as both lines with "x" are in the
// table.
OrderItemEntity inSet(OrderItemEntity item, const QString &instance)
{
    item.comboInstanceId = instance;
    item.comboName = QStringLiteral("Lunch set");
    return item;
}

OrderEntity stopped(OrderEntity order)
{
    order.stop = true;
    return order;
}

OrderEntity cancelled(OrderEntity order)
{
    order.status = OrderStatus::cancelled;
    return order;
}

// "name|unit|waiting|cooking|ticket ids", one text per row, in row order.
QStringList describe(const QList<KdsAllDayRow> &rows)
{
    // Amounts go through formatKdsAmount, so a sum such as 0.35 + 0.25 is compared as the text 0.6
    // and not as a raw double. Joining the ids in their stored order makes that order part of the
    // check.
    QStringList out;
    for (const KdsAllDayRow &row : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(row.productName, row.unit, formatKdsAmount(row.waiting), formatKdsAmount(row.cooking),
                        row.orderIds.join(QLatin1Char(',')));
    return out;
}

} // namespace

class TestKdsRulesAllDay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void counts_data();
    void counts();
    void amountTexts_data();
    void amountTexts();
};

void TestKdsRulesAllDay::counts_data()
{
    QTest::addColumn<QList<OrderEntity>>("orders");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("empty board") << QList<OrderEntity>{} << QStringList{};
    QTest::newRow("waiting and cooking counted apart")
        << QList<OrderEntity>{order("A", {dish("a1", "Plov", 2), dish("a2", "Plov", 1, S::cooking)})}
        << QStringList{"Plov|pcs|2|1|A"};
    QTest::newRow("one dish over several tickets")
        << QList<OrderEntity>{order("A", {dish("a1", "Plov", 2)}), order("B", {dish("b1", "Plov", 3, S::cooking)})}
        << QStringList{"Plov|pcs|2|3|A,B"};
    // Waiting is 0.35 from A plus 0.25 from B, giving 0.6; the 0.5 being cooked stays in its own
    // column.
    QTest::newRow("weighed dishes summed in kilograms")
        << QList<OrderEntity>{order("A", {dish("a1", "Shashlik", 0.35, S::pending, "kg")}),
                              order("B", {dish("b1", "Shashlik", 0.5, S::cooking, "kg"),
                                          dish("b2", "Shashlik", 0.25, S::pending, "kg")})}
        << QStringList{"Shashlik|kg|0.6|0.5|A,B"};
    // Both lines carry product id p-Salad, so the unit has to help separate the rows; otherwise
    // pieces and kilograms would be added up to 2.3.
    QTest::newRow("the same dish weighed and counted stays two rows")
        << QList<OrderEntity>{order("A", {dish("a1", "Salad", 2), dish("a2", "Salad", 0.3, S::pending, "kg")})}
        << QStringList{"Salad|pcs|2|0|A", "Salad|kg|0.3|0|A"};
    QTest::newRow("ready lines left out")
        << QList<OrderEntity>{order("A", {dish("a1", "Plov", 2, S::ready), dish("a2", "Somsa", 1)})}
        << QStringList{"Somsa|pcs|1|0|A"};
    // 5 pieces less 2 ready leaves 3, all put under cooking because that is the line's status.
    QTest::newRow("pieces already ready are not counted")
        << QList<OrderEntity>{order("A", {partlyReady(dish("a1", "Manti", 5, S::cooking), 2)})}
        << QStringList{"Manti|pcs|0|3|A"};
    QTest::newRow("a line with every piece ready is gone")
        << QList<OrderEntity>{order("A", {partlyReady(dish("a1", "Manti", 2, S::cooking), 2)})} << QStringList{};
    QTest::newRow("lines of other stations left out")
        << QList<OrderEntity>{order("A", {foreign(dish("a1", "Cola", 4)), dish("a2", "Lagman", 1)})}
        << QStringList{"Lagman|pcs|1|0|A"};
    // Ranking uses waiting and cooking together: Fries has 1 + 1 = 2 and leads Burger with 1. By
    // waiting alone they would tie, and Burger would come first by name.
    QTest::newRow("set menus counted by their dishes")
        << QList<OrderEntity>{order("A", {inSet(dish("a1", "Burger", 1), "x"), inSet(dish("a2", "Fries", 1), "x")}),
                              order("B", {dish("b1", "Fries", 1, S::cooking)})}
        << QStringList{"Fries|pcs|1|1|A,B", "Burger|pcs|1|0|A"};
    QTest::newRow("variants are dishes of their own")
        << QList<OrderEntity>{order("A", {dish("a1", "Plov (large)", 1), dish("a2", "Plov (small)", 2)})}
        << QStringList{"Plov (small)|pcs|2|0|A", "Plov (large)|pcs|1|0|A"};
    QTest::newRow("stopped and cancelled tickets left out")
        << QList<OrderEntity>{stopped(order("A", {dish("a1", "Plov", 1)})),
                              cancelled(order("B", {dish("b1", "Plov", 1)})), order("C", {dish("c1", "Plov", 1)})}
        << QStringList{"Plov|pcs|1|0|C"};
    // An amount of 0 must not leave a row with two zeros on the board.
    QTest::newRow("nothing fired yet counts nothing")
        << QList<OrderEntity>{order("A", {dish("a1", "Plov", 0)})} << QStringList{};
    QTest::newRow("largest count first, ties by name")
        << QList<OrderEntity>{order("A", {dish("a1", "Somsa", 1), dish("a2", "Lagman", 3), dish("a3", "Chai", 1)})}
        << QStringList{"Lagman|pcs|3|0|A", "Chai|pcs|1|0|A", "Somsa|pcs|1|0|A"};
    QTest::newRow("a ticket with the dish twice is listed once")
        << QList<OrderEntity>{order("A", {dish("a1", "Plov", 1), dish("a2", "Plov", 1, S::cooking)}),
                              order("B", {dish("b1", "Plov", 1)})}
        << QStringList{"Plov|pcs|2|1|A,B"};
}

void TestKdsRulesAllDay::counts()
{
    QFETCH(QList<OrderEntity>, orders);
    QFETCH(QStringList, rows);
    // The lists are compared element by element, so a wrong row order fails as well as a wrong
    // number.
    QCOMPARE(describe(kdsAllDayCounts(orders)), rows);
}

void TestKdsRulesAllDay::amountTexts_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("pieces") << "pcs" << 12.0 << "12";
    QTest::newRow("kilograms") << "kg" << 1.25 << "1.25 kg";
    // In doubles 0.1 + 0.2 is slightly above 0.3, so the text must come from a rounded value.
    QTest::newRow("kilograms summed from parts") << "kg" << 0.1 + 0.2 << "0.3 kg";
}

void TestKdsRulesAllDay::amountTexts()
{
    QFETCH(QString, unit);
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(kdsAllDayAmount(unit, amount), text);
}

QTEST_GUILESS_MAIN(TestKdsRulesAllDay)
#include "tst_kds_rules_allday.moc"
