// Late additions, combo blocks, the line feed order and the line comparators.
#include "features/kds/domain/rules/KdsLineRules.h"

#include "RuleFixtures.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace RuleFixtures;

namespace {

QStringList idsOf(const QList<OrderItemEntity> &lines)
{
    QStringList ids;
    for (const OrderItemEntity &l : lines)
        ids << l.id;
    return ids;
}

// A QSet iterates in no fixed order, so the ids are sorted before comparing. Expected lists in the
// data rows must therefore be in sorted order too.
QStringList sortedIds(const QSet<QString> &set)
{
    QStringList ids(set.begin(), set.end());
    ids.sort();
    return ids;
}

// A key joins the ticket id and the line id, as in "o1/a", so lines with the same id on different
// tickets stay distinguishable.
QStringList keysOf(const QList<KdsLineRow> &rows)
{
    QStringList keys;
    for (const KdsLineRow &r : rows)
        keys << r.key();
    return keys;
}

// Sets the ticket values the feed sorts by: its number breaks ties, and its fire time stands in
// for lines that have none of their own.
OrderEntity numbered(const QString &id, int number, QDateTime firedAt, QList<OrderItemEntity> items)
{
    OrderEntity o = order(id, items);
    o.orderNumber = number;
    o.firedAt = firedAt;
    return o;
}

} // namespace

// The tests go from single tickets to the whole feed: first which lines are late and how combos
// group, then the rows built across tickets, and last the comparators that order lines within a
// ticket.
class TestKdsRulesLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lateAdditions_data();
    void lateAdditions();
    void addedTagAndBadge();
    void comboBlocks_data();
    void comboBlocks();
    void lineFeedRows();
    void lineFeedOrder();
    void lineFeedOrderIgnoresInputOrder();
    void lineComparators_data();
    void lineComparators();
};

// A line is late when it was fired after the earliest fire time on its ticket. The rows vary what
// may serve as that earliest time and how small a gap counts.
void TestKdsRulesLines::lateAdditions_data()
{
    QTest::addColumn<QList<OrderItemEntity>>("lines");
    QTest::addColumn<QStringList>("late");
    const std::optional<QDateTime> unfired;
    QTest::newRow("no lines") << QList<OrderItemEntity>{} << QStringList{};
    // Without any fire time there is no first batch to compare with, so nothing is late.
    QTest::newRow("none fired") << QList<OrderItemEntity>{fired("a", unfired), fired("b", unfired)} << QStringList{};
    QTest::newRow("one batch") << QList<OrderItemEntity>{fired("a", at(1)), fired("b", at(1))} << QStringList{};
    QTest::newRow("second batch") << QList<OrderItemEntity>{fired("a", at(1)), fired("b", at(1)), fired("c", at(4))}
                                  << QStringList{"c"};
    // Lateness is measured from the first batch, not from the one before, so both the lines at
    // minute 4 and at minute 9 are marked.
    QTest::newRow("third batch marked too")
        << QList<OrderItemEntity>{fired("a", at(1)), fired("b", at(4)), fired("c", at(9))} << QStringList{"b", "c"};
    // The earliest time is searched over all lines: b at minute 2 is the first batch, which makes
    // a at minute 5 late although it is listed first.
    QTest::newRow("earliest need not come first")
        << QList<OrderItemEntity>{fired("a", at(5)), fired("b", at(2))} << QStringList{"a"};
    // An unfired line is neither late nor a baseline. The earliest time is b's minute 2, so only c
    // is late.
    QTest::newRow("unfired never late")
        << QList<OrderItemEntity>{fired("a", unfired), fired("b", at(2)), fired("c", at(3))} << QStringList{"c"};
    // There is no tolerance: a gap of one second already makes a separate batch.
    QTest::newRow("a second later counts") << QList<OrderItemEntity>{fired("a", at(2)), fired("b", at(2, 1))}
                                           << QStringList{"b"};
    // Status plays no part in the set. Leaving out ready lines is left to the tag and the count,
    // tested in addedTagAndBadge.
    QTest::newRow("ready late addition stays in set")
        << QList<OrderItemEntity>{fired("a", at(1)), fired("b", at(2), KitchenItemStatus::ready)}
        << QStringList{"b"};
}

void TestKdsRulesLines::lateAdditions()
{
    QFETCH(QList<OrderItemEntity>, lines);
    QFETCH(QStringList, late);
    QCOMPARE(sortedIds(kdsLateAdditionIds(lines)), late);
}

void TestKdsRulesLines::addedTagAndBadge()
{
    const OrderItemEntity first = fired("a", at(1));
    const OrderItemEntity pending = fired("b", at(3));
    const OrderItemEntity cooking = fired("c", at(3), KitchenItemStatus::cooking);
    const OrderItemEntity ready = fired("d", at(3), KitchenItemStatus::ready);
    // This line is late by its time, so only its routing can keep it out of the count below.
    OrderItemEntity otherStation = fired("e", at(3));
    otherStation.routing = KdsRouting::other;
    const QList<OrderItemEntity> all{first, pending, cooking, ready, otherStation};
    const QSet<QString> late = kdsLateAdditionIds(all);

    // The line fired at minute 1 sets the baseline, so it is not in the late set and gets no tag
    // despite being unready.
    QVERIFY(!kdsShowsAddedTag(first, late.contains(first.id)));
    QVERIFY(kdsShowsAddedTag(pending, late.contains(pending.id)));
    QVERIFY(kdsShowsAddedTag(cooking, late.contains(cooking.id)));
    QVERIFY(!kdsShowsAddedTag(ready, late.contains(ready.id)));

    // The late set holds b, c, d and e. The ready d and the other station's e drop out, leaving b
    // and c.
    QCOMPARE(kdsPendingAdditionCount(all, late), 2);
    // The card passes only what it shows, with the ids of all lines.
    QCOMPARE(kdsPendingAdditionCount({first, cooking}, late), 1);
    // Late ids computed from the shown lines alone would go wrong: the cooking line becomes its
    // own earliest one, so nothing is late and the count falls from 1 to 0.
    QCOMPARE(kdsPendingAdditionCount({cooking}, kdsLateAdditionIds({cooking})), 0);
}

void TestKdsRulesLines::comboBlocks_data()
{
    QTest::addColumn<QList<OrderItemEntity>>("lines");
    // One text per block: "instance|name|line,line" with "-" for absent.
    QTest::addColumn<QStringList>("blocks");
    const std::optional<QString> none;
    QTest::newRow("no lines") << QList<OrderItemEntity>{} << QStringList{};
    // Only the instance id makes a combo. Line b carries a combo name without an instance, so it
    // stays alone and its block has no name.
    QTest::newRow("ordinary lines stay single")
        << QList<OrderItemEntity>{comboLine("a", none, none), comboLine("b", none, QStringLiteral("Lunch"))}
        << QStringList{"-|-|a", "-|-|b"};
    // A block takes the place of its first line, so L3 moves ahead of L2. The name comes from L3
    // because L1 has none.
    QTest::newRow("later line drawn up to its instance")
        << QList<OrderItemEntity>{comboLine("L1", QStringLiteral("X"), none), comboLine("L2", none, none),
                                  comboLine("L3", QStringLiteral("X"), QStringLiteral("Lunch"))}
        << QStringList{"X|Lunch|L1,L3", "-|-|L2"};
    // The empty name on a is skipped, b supplies "Set A", and the different name on c changes
    // nothing.
    QTest::newRow("first non-empty name wins")
        << QList<OrderItemEntity>{comboLine("a", QStringLiteral("X"), QString()),
                                  comboLine("b", QStringLiteral("X"), QStringLiteral("Set A")),
                                  comboLine("c", QStringLiteral("X"), QStringLiteral("Set B"))}
        << QStringList{"X|Set A|a,b,c"};
    QTest::newRow("instance without names has no title")
        << QList<OrderItemEntity>{comboLine("a", QStringLiteral("X"), none), comboLine("b", QStringLiteral("X"), none)}
        << QStringList{"X|-|a,b"};
    // An empty id is treated like an absent one. Otherwise these two unrelated lines would merge
    // into one block.
    QTest::newRow("empty instance is no instance")
        << QList<OrderItemEntity>{comboLine("a", QString(), QStringLiteral("Set")),
                                  comboLine("b", QString(), QStringLiteral("Set"))}
        << QStringList{"-|-|a", "-|-|b"};
    // Both combos have the same name, so grouping must go by instance id. Blocks follow the first
    // line of each instance, and lines keep their order inside.
    QTest::newRow("two instances interleaved")
        << QList<OrderItemEntity>{comboLine("a", QStringLiteral("X"), QStringLiteral("Set")),
                                  comboLine("b", QStringLiteral("Y"), QStringLiteral("Set")),
                                  comboLine("c", QStringLiteral("X"), QStringLiteral("Set")),
                                  comboLine("d", QStringLiteral("Y"), QStringLiteral("Set"))}
        << QStringList{"X|Set|a,c", "Y|Set|b,d"};
}

void TestKdsRulesLines::comboBlocks()
{
    QFETCH(QList<OrderItemEntity>, lines);
    QFETCH(QStringList, blocks);
    QStringList actual;
    for (const KdsCardBlock &b : kdsGroupComboLines(lines)) {
        // The text comparison would also show an empty block, but this stops at the rule itself:
        // each block holds at least one line.
        QVERIFY(!b.items.isEmpty());
        // The dash stands for an absent value only. A present but empty id or name would print as
        // nothing between the bars and fail the comparison.
        actual << b.comboInstanceId.value_or(QStringLiteral("-")) + QLatin1Char('|')
                + b.comboName.value_or(QStringLiteral("-")) + QLatin1Char('|') + idsOf(b.items).join(QLatin1Char(','));
    }
    QCOMPARE(actual, blocks);
}

// Checks what a row copies from its ticket and what it derives: its place in the feed, the late
// mark and the place name.
void TestKdsRulesLines::lineFeedRows()
{
    OrderEntity o = numbered("o1", 7, at(0), {fired("a", at(0)), fired("b", at(3))});
    o.orderType = OrderType::takeaway;
    // With an empty place name the row falls back to the table number, here "12".
    o.placeName = QString();
    o.tableNumber = QStringLiteral("12");
    o.notes = QStringLiteral("no onions");
    // Line c has no fire time and so sorts by its ticket's, minute 0.
    OrderEntity p = numbered("o2", 8, at(0), {fired("c", std::nullopt)});
    // When both are set the place name wins over the table number.
    p.placeName = QStringLiteral("Terrace");
    p.tableNumber = QStringLiteral("3");
    OrderEntity q = numbered("o3", 9, at(0), {fired("d", std::nullopt)});
    // With both empty the row has no place at all rather than an empty text.
    q.placeName = QString();
    q.tableNumber = QString();

    const QList<KdsLineRow> rows = buildKdsLineFeed({o, p, q});
    // Lines a, c and d all count as minute 0 and are ordered by ticket numbers 7, 8 and 9. Line b
    // at minute 3 comes last, away from the rest of its ticket.
    QCOMPARE(keysOf(rows), (QStringList{"o1/a", "o2/c", "o3/d", "o1/b"}));
    const KdsLineRow &late = rows[3];
    QCOMPARE(late.orderId, QStringLiteral("o1"));
    QCOMPARE(late.orderNumber, 7);
    QCOMPARE(late.orderFiredAt, at(0));
    QCOMPARE(late.orderType, OrderType::takeaway);
    // Line b was fired at minute 3 while its ticket's first line went at minute 0. The mark
    // compares within the ticket, not across the feed.
    QVERIFY(late.isLateAddition);
    QCOMPARE(late.place, std::optional<QString>(QStringLiteral("12")));
    QCOMPARE(late.orderNote, std::optional<QString>(QStringLiteral("no onions")));
    QVERIFY(!rows[0].isLateAddition);
    QCOMPARE(rows[1].place, std::optional<QString>(QStringLiteral("Terrace")));
    QCOMPARE(rows[2].place, std::nullopt);
}

void TestKdsRulesLines::lineFeedOrder()
{
    // Effective instant: the line's own, or its ticket's when it has none.
    const QList<OrderEntity> orders{
        numbered("o1", 12, at(5), {fired("z", std::nullopt), fired("a", at(1))}),
        numbered("o2", 3, at(1), {fired("m", at(2)), fired("b", std::nullopt), fired("a", at(1))}),
        numbered("o3", 3, at(1), {fired("a", at(1))}),
    };
    // Four lines share minute 1. Ticket number 3 goes before 12, then line id before ticket id:
    // o2/a, o3/a, o2/b, and then o1/a. After them come m at minute 2 and z, which takes minute 5
    // from its ticket.
    QCOMPARE(keysOf(buildKdsLineFeed(orders)),
             (QStringList{"o2/a", "o3/a", "o2/b", "o1/a", "o2/m", "o1/z"}));
}

// The order is total, so any permutation of the tickets and of their lines
// gives the same feed.
void TestKdsRulesLines::lineFeedOrderIgnoresInputOrder()
{
    // The fixed seed repeats the same boards on every run, so a failure can be reproduced.
    QRandomGenerator random(42);
    for (int round = 0; round < 50; ++round) {
        QList<OrderEntity> orders;
        const int ticketCount = 1 + random.bounded(6);
        for (int t = 0; t < ticketCount; ++t) {
            QList<OrderItemEntity> lines;
            // Up to four lines draw from three ids, so a ticket can repeat an id, and it can also
            // be empty. Rows that tie completely have equal keys, so comparing keys still works.
            const int lineCount = random.bounded(5);
            for (int l = 0; l < lineCount; ++l) {
                std::optional<QDateTime> when;
                // About a third of the lines stay unfired, which mixes fallback times with real
                // ones.
                if (random.bounded(3) != 0)
                    when = at(random.bounded(4));
                // Few distinct ids and numbers, so that ties on every key occur.
                lines << fired(QStringLiteral("l%1").arg(random.bounded(3)), when);
            }
            // Ticket ids are unique within a board and serve as the last tie-break; numbers and
            // times repeat on purpose.
            orders << numbered(QStringLiteral("o%1").arg(t), random.bounded(3), at(random.bounded(4)), lines);
        }
        // The feed of the unshuffled board is the reference. This test checks only that the result
        // is stable; lineFeedOrder checks that the order is right.
        const QStringList expected = keysOf(buildKdsLineFeed(orders));
        for (int shuffle = 0; shuffle < 5; ++shuffle) {
            QList<OrderEntity> mixed = orders;
            // Lines are shuffled inside their tickets and then the tickets themselves, since
            // either order could leak into the feed.
            for (OrderEntity &o : mixed)
                std::shuffle(o.items.begin(), o.items.end(), random);
            std::shuffle(mixed.begin(), mixed.end(), random);
            QCOMPARE(keysOf(buildKdsLineFeed(mixed)), expected);
        }
    }
}

void TestKdsRulesLines::lineComparators_data()
{
    QTest::addColumn<QString>("comparator");
    QTest::addColumn<QList<OrderItemEntity>>("lines");
    QTest::addColumn<QStringList>("order");
    using S = KitchenItemStatus;
    // The set holds ties for each comparator: two unfired lines, two fired at minute 2, and pairs
    // sharing a status. "Achichuk" and "achichuk" differ only in case.
    const QList<OrderItemEntity> lines{
        named("1", "Shashlik", S::ready, at(2)), named("2", "Lagman", S::pending, at(5)),
        named("3", "Somsa", S::cooking, std::nullopt), named("4", "Achichuk", S::cooking, std::nullopt),
        named("5", "Borsch", S::pending, at(2)), named("6", "achichuk", S::ready, at(1)),
    };
    // Unfired lines lead, Achichuk before Somsa. Then come minute 1, the two at minute 2 by name
    // (Borsch, Shashlik), and minute 5.
    QTest::newRow("fired: unfired first by name, then instant, then name")
        << "firedAt" << lines << QStringList{"4", "3", "6", "5", "1", "2"};
    // Comparison is case-sensitive, so lowercase "achichuk" lands after every capitalised name
    // instead of next to "Achichuk".
    QTest::newRow("name by code units, capitals first")
        << "name" << lines << QStringList{"4", "5", "2", "1", "3", "6"};
    // Statuses run pending, cooking, ready, and names decide within each: Borsch and Lagman,
    // Achichuk and Somsa, Shashlik and achichuk.
    QTest::newRow("status, then name") << "status" << lines << QStringList{"5", "2", "4", "3", "1", "6"};
}

void TestKdsRulesLines::lineComparators()
{
    QFETCH(QString, comparator);
    QFETCH(QList<OrderItemEntity>, lines);
    QFETCH(QStringList, order);
    // Any text other than "firedAt" or "name" selects the status comparator, so a new comparator
    // needs its own branch here as well as a data row.
    const auto compare = comparator == QLatin1String("firedAt") ? kdsCompareLinesByFiredAt
        : comparator == QLatin1String("name")                   ? kdsCompareLinesByName
                                                                : kdsCompareLinesByStatus;
    QList<OrderItemEntity> sorted = lines;
    // The comparators return a negative, zero or positive number, while the sort wants a yes or
    // no, hence the test for below zero.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const OrderItemEntity &a, const OrderItemEntity &b) { return compare(a, b) < 0; });
    QCOMPARE(idsOf(sorted), order);
    // Antisymmetric, so any sorting method agrees.
    for (const OrderItemEntity &a : lines) {
        // The pairs include each line with itself, where the only value equal to its own negation
        // is zero.
        for (const OrderItemEntity &b : lines)
            QCOMPARE(compare(a, b), -compare(b, a));
    }
}

QTEST_GUILESS_MAIN(TestKdsRulesLines)
#include "tst_kds_rules_lines.moc"
