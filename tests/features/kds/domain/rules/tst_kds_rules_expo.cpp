// The expediter's rules: all ready, the board's order, each line's station
// and the progress per station.
#include "RuleFixtures.h"

#include "features/kds/domain/rules/KdsExpoRules.h"

#include <QTest>

using namespace RuleFixtures;

namespace {

// Every case describes a line by its stations and status, so this wraps the shared line fixture
// and then overwrites its station list. Routing defaults to mine, and a case names
// KdsRouting::other only when it wants a line the expediter must ignore.
OrderItemEntity at(const QString &id, const QStringList &stations, KitchenItemStatus status,
                   KdsRouting routing = KdsRouting::mine)
{
    OrderItemEntity item = line(id, status, routing);
    item.kdsGroupIds = stations;
    return item;
}

const auto pending = KitchenItemStatus::pending;
const auto cooking = KitchenItemStatus::cooking;
const auto ready = KitchenItemStatus::ready;

} // namespace

using Lines = QList<OrderItemEntity>;
Q_DECLARE_METATYPE(Lines)

class TestKdsRulesExpo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a data slot with its test by name: allReady_data feeds allReady once per row.
    // Rename one and the other must follow, or the test runs without its rows.
    void allReady_data();
    void allReady();
    void allReadyTicketsGoFirst();
    void progress_data();
    void progress();
};

void TestKdsRulesExpo::allReady_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<bool>("allReady");
    // An empty ticket does not count as ready, even though no line in it is unready.
    QTest::newRow("no lines") << Lines{} << false;
    QTest::newRow("one ready") << Lines{at("a", {"hot"}, ready)} << true;
    QTest::newRow("one cooking among ready") << Lines{at("a", {"hot"}, ready), at("b", {"cold"}, cooking)} << false;
    // The pending line is routed to another station, so it is left out and the ready line alone
    // decides.
    QTest::newRow("a line of a station not followed does not hold it back")
        << Lines{at("a", {"hot"}, ready), at("b", {"bar"}, pending, KdsRouting::other)} << true;
    // Once other stations' lines are left out nothing remains, so the answer matches the empty
    // ticket, although the line itself is ready.
    QTest::newRow("only other stations' lines") << Lines{at("b", {"bar"}, ready, KdsRouting::other)} << false;
}

void TestKdsRulesExpo::allReady()
{
    QFETCH(Lines, lines);
    QFETCH(bool, allReady);
    QCOMPARE(kdsExpoAllReady(order("o", lines)), allReady);
}

void TestKdsRulesExpo::allReadyTicketsGoFirst()
{
    // Tickets 2 and 4 are all ready and move to the front; 1 and 3 follow. Their ids rise within
    // each part, so a sort that shuffled equals would show.
    const QList<OrderEntity> board{order("1", {at("a", {"hot"}, cooking)}), order("2", {at("b", {"hot"}, ready)}),
                                   order("3", {at("c", {"hot"}, pending)}), order("4", {at("d", {"cold"}, ready)})};
    QStringList ids;
    for (const OrderEntity &o : kdsExpoOrder(board))
        ids << o.id;
    // Each part keeps the board's order.
    QCOMPARE(ids, QStringList({"2", "4", "1", "3"}));
}

void TestKdsRulesExpo::progress_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("expected");
    const QStringList hotCold{"hot", "cold"};
    // The cold line comes first on the ticket, yet hot leads because the chosen list sets the
    // order. Of the three hot lines only b is ready, giving 1/3.
    QTest::newRow("chosen order, counted per station")
        << Lines{at("a", {"cold"}, ready), at("b", {"hot"}, ready), at("c", {"hot"}, cooking), at("d", {"hot"}, pending)}
        << hotCold << "hot 1/3, cold 1/1";
    // Grill stands first on the line but is not chosen, so the line counts once, under cold, and
    // grill gets no entry.
    QTest::newRow("a line on two stations counts under the first chosen one")
        << Lines{at("a", {"grill", "cold"}, ready), at("b", {"hot"}, pending)} << hotCold << "hot 0/1, cold 1/1";
    QTest::newRow("a station not chosen comes after the chosen ones")
        << Lines{at("a", {"grill"}, ready), at("b", {"cold"}, pending)} << hotCold << "cold 0/1, grill 1/1";
    // The line is still counted, under an empty station id, which is why the expected text starts
    // with a space.
    QTest::newRow("a line without station") << Lines{at("a", {}, cooking)} << hotCold << " 0/1";
    QTest::newRow("lines of other stations are not counted")
        << Lines{at("a", {"hot"}, ready), at("b", {"bar"}, pending, KdsRouting::other)} << hotCold << "hot 1/1";
}

void TestKdsRulesExpo::progress()
{
    QFETCH(Lines, lines);
    QFETCH(QStringList, chosen);
    QFETCH(QString, expected);
    QStringList parts;
    // Joining the entries into one text lets a single comparison check the stations, their order
    // and both counts.
    for (const KdsStationProgress &p : kdsExpoProgress(order("o", lines), chosen))
        parts << QStringLiteral("%1 %2/%3").arg(p.stationId).arg(p.ready).arg(p.total);
    QCOMPARE(parts.join(", "), expected);
}

QTEST_GUILESS_MAIN(TestKdsRulesExpo)
#include "tst_kds_rules_expo.moc"
