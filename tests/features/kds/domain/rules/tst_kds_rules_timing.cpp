// Ticket timers, urgency, the phase of a ticket and its drawn progress.
#include "features/kds/domain/rules/KdsTicketTiming.h"

#include "RuleFixtures.h"

#include <QTest>

using namespace std::chrono_literals;
using std::chrono::microseconds;
using namespace RuleFixtures;

Q_DECLARE_METATYPE(microseconds)
Q_DECLARE_METATYPE(KdsUrgency)
Q_DECLARE_METATYPE(KdsBandTone)
Q_DECLARE_METATYPE(std::optional<KdsTicketAdvance>)

namespace {

// Minutes and seconds convert to microseconds without loss. Minutes may exceed 59, so minSec(62,
// 30) is a little over an hour.
constexpr microseconds minSec(qint64 minutes, qint64 seconds)
{
    return std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

// The three flags are positional, in the order frozen, paid, stop. To set a later one a case must
// spell out those before it.
OrderEntity ticket(OrderStatus status, QList<OrderItemEntity> items, bool frozen = false, bool paid = false,
                   bool stop = false)
{
    OrderEntity o = order(QStringLiteral("o1"), items);
    o.status = status;
    o.frozen = frozen;
    o.paid = paid;
    o.stop = stop;
    return o;
}

const OrderItemEntity kReady = line(QStringLiteral("a"), KitchenItemStatus::ready);
const OrderItemEntity kCooking = line(QStringLiteral("b"), KitchenItemStatus::cooking);
// Pending but routed elsewhere: if it were counted by mistake, a ticket that is otherwise ready
// would stop being complete.
const OrderItemEntity kOtherStation = line(QStringLiteral("c"), KitchenItemStatus::pending, KdsRouting::other);

} // namespace

// The tests build on each other: elapsed time gives the remaining time, that gives label and
// urgency, and urgency together with the ticket's state gives the band colour, its tone and the
// next action.
class TestKdsRulesTiming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void elapsed_data();
    void elapsed();
    void remaining();
    void timerAndUrgency_data();
    void timerAndUrgency();
    void amberThresholdIsAFifthForEveryTarget();
    void elapsedLabel_data();
    void elapsedLabel();
    void phase_data();
    void phase();
    void bandTone_data();
    void bandTone();
    void drawnProgress_data();
    void drawnProgress();
};

// The expected value is now plus skew minus start, and never below zero.
void TestKdsRulesTiming::elapsed_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<microseconds>("skew");
    QTest::addColumn<microseconds>("elapsed");
    QTest::newRow("plain") << at(0) << at(5, 3) << microseconds(0) << minSec(5, 3);
    QTest::newRow("server ahead adds") << at(0) << at(5) << microseconds(30s) << minSec(5, 30);
    // The skew is signed: 5:00 on the local clock less 30 s leaves 4:30.
    QTest::newRow("server behind subtracts") << at(0) << at(5) << microseconds(-30s) << minSec(4, 30);
    QTest::newRow("start after corrected now is zero") << at(5, 30) << at(5) << microseconds(0) << microseconds(0);
    // The corrected time is 1:10 less 20 s, or 0:50, which lies before the start at 1:00, so the
    // result is held at zero.
    QTest::newRow("skew pushes below start") << at(1) << at(1, 10) << microseconds(-20s) << microseconds(0);
    // QDateTime resolves only milliseconds, so the skew must be added as a duration; adding it to
    // the date would lose the last 500 microseconds.
    QTest::newRow("sub-millisecond skew kept") << at(0) << at(0) << microseconds(1500) << microseconds(1500);
    // A ticket without a valid start gives zero instead of a time computed from an invalid date.
    QTest::newRow("invalid start counts nothing") << QDateTime() << at(3) << microseconds(0) << microseconds(0);
}

void TestKdsRulesTiming::elapsed()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, now);
    QFETCH(microseconds, skew);
    QFETCH(microseconds, elapsed);
    // Comparing the raw counts makes a failure print plain numbers of microseconds.
    QCOMPARE(kdsElapsed(start, now, skew).count(), elapsed.count());
}

void TestKdsRulesTiming::remaining()
{
    // A target of zero or less means there is none, so there is no remaining time, which differs
    // from zero time left.
    QCOMPARE(kdsRemaining(minSec(3, 0), 0), std::nullopt);
    QCOMPARE(kdsRemaining(minSec(3, 0), -5), std::nullopt);
    QCOMPARE(kdsRemaining(minSec(15, 59), 20)->count(), microseconds(minSec(4, 1)).count());
    // Remaining time is not held at zero: 21 minutes against a target of 20 gives minus 60 s,
    // which the overdue label and urgency depend on.
    QCOMPARE(kdsRemaining(minSec(21, 0), 20)->count(), microseconds(-60s).count());
}

// With a target of 20 minutes amber begins at 240 s left and red at zero. The rows sit close to
// both limits, where whole-second rounding and exact time can disagree.
void TestKdsRulesTiming::timerAndUrgency_data()
{
    QTest::addColumn<microseconds>("elapsed");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("label");
    QTest::addColumn<KdsUrgency>("urgency");
    QTest::addColumn<quint32>("band");
    QTest::newRow("no target counts up") << minSec(0, 0) << 0 << "00:00" << KdsUrgency::normal << kdsBandBlue;
    // Without a target the label counts up and switches to hours and minutes, so 600 minutes reads
    // "10:00", and urgency stays normal however long it takes.
    QTest::newRow("no target never urgent") << minSec(600, 0) << 0 << "10:00" << KdsUrgency::normal << kdsBandBlue;
    QTest::newRow("negative target is none") << minSec(2, 5) << -1 << "02:05" << KdsUrgency::normal << kdsBandBlue;
    // 241 s are left, one second above the amber limit.
    QTest::newRow("4:01 left") << minSec(15, 59) << 20 << "04:01" << KdsUrgency::normal << kdsBandBlue;
    // The 240.5 s left are cut to 240 whole seconds before the comparison, so the colour changes
    // at the same moment as the label reaches 04:00.
    QTest::newRow("240.5 s left is amber") << minSec(15, 59) + 500ms << 20 << "04:00" << KdsUrgency::warning
                                           << kdsBandAmber;
    QTest::newRow("exactly 240 s left") << minSec(16, 0) << 20 << "04:00" << KdsUrgency::warning << kdsBandAmber;
    // One microsecond is left. The label already reads 00:00, but red waits until the time has
    // really run out, so the ticket is still amber.
    QTest::newRow("last fraction before zero") << minSec(20, 0) - 1us << 20 << "00:00" << KdsUrgency::warning
                                               << kdsBandAmber;
    QTest::newRow("exactly zero") << minSec(20, 0) << 20 << "00:00" << KdsUrgency::critical << kdsBandRed;
    // The minus sign follows the exact time, not the digits: half a second over cuts to 00:00 and
    // still shows as overdue.
    QTest::newRow("half a second over") << minSec(20, 0) + 500ms << 20 << "-00:00" << KdsUrgency::critical
                                        << kdsBandRed;
    QTest::newRow("61 s over") << minSec(21, 1) << 20 << "-01:01" << KdsUrgency::critical << kdsBandRed;
    // Overdue time uses the same switch to hours: 62 min 30 s over reads "-01:02", with the
    // seconds dropped.
    QTest::newRow("over an hour over") << minSec(20 + 62, 30) << 20 << "-01:02" << KdsUrgency::critical
                                       << kdsBandRed;
    QTest::newRow("fresh long target") << minSec(0, 0) << 90 << "01:30" << KdsUrgency::normal << kdsBandBlue;
}

void TestKdsRulesTiming::timerAndUrgency()
{
    QFETCH(microseconds, elapsed);
    QFETCH(int, target);
    QFETCH(QString, label);
    QFETCH(KdsUrgency, urgency);
    QFETCH(quint32, band);
    QCOMPARE(kdsTimerLabel(elapsed, target), label);
    QCOMPARE(kdsUrgencyFor(elapsed, target), urgency);
    QCOMPARE(kdsUrgencyColor(urgency), band);
    // An unpaid cooking ticket with an unready line has no state that overrides the timer, so its
    // band must equal the urgency colour.
    QCOMPARE(kdsTicketPhase(elapsed, ticket(OrderStatus::cooking, {kCooking}), target).bandColor, band);
}

// Amber starts at exactly a fifth of the target left, for every target.
void TestKdsRulesTiming::amberThresholdIsAFifthForEveryTarget()
{
    for (int target = 1; target <= 240; ++target) {
        // A fifth of a target in minutes is target * 60 / 5, or target * 12 seconds. That is a
        // whole number for each target, so the limit is hit exactly: 12 s for 1 minute, 240 s for
        // 20.
        const microseconds fifth = std::chrono::seconds(target * 12);
        const microseconds atThreshold = std::chrono::minutes(target) - fifth;
        QVERIFY2(kdsUrgencyFor(atThreshold, target) == KdsUrgency::warning, qPrintable(QString::number(target)));
        // One second earlier leaves a fifth plus a second, which must still be normal. The message
        // names the target that failed.
        QVERIFY2(kdsUrgencyFor(atThreshold - 1s, target) == KdsUrgency::normal, qPrintable(QString::number(target)));
    }
}

void TestKdsRulesTiming::elapsedLabel_data()
{
    QTest::addColumn<microseconds>("duration");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero") << microseconds(0) << "00:00";
    QTest::newRow("5 min 3 s") << minSec(5, 3) << "05:03";
    // Seconds are cut, not rounded; rounding would show 05:04 a moment before that second is over.
    QTest::newRow("truncates seconds") << minSec(5, 3) + 999999us << "05:03";
    QTest::newRow("just under an hour") << minSec(59, 59) << "59:59";
    // From 60 minutes on the label means hours and minutes, so the same text "01:00" can stand for
    // one minute or one hour.
    QTest::newRow("an hour shows hours") << minSec(60, 0) << "01:00";
    QTest::newRow("1 h 2 min 30 s") << minSec(62, 30) << "01:02";
    QTest::newRow("3 h 7 min") << minSec(187, 0) << "03:07";
    // Two digits are a minimum, so hours from 100 on widen the label instead of losing a digit.
    QTest::newRow("100 h widens") << minSec(6000, 0) << "100:00";
    QTest::newRow("negative shown as zero") << microseconds(-5s) << "00:00";
}

void TestKdsRulesTiming::elapsedLabel()
{
    QFETCH(microseconds, duration);
    QFETCH(QString, label);
    QCOMPARE(kdsElapsedLabel(duration), label);
}

// The rows show an order of precedence. A stop or cancellation wins over everything, a complete
// ticket is green unless it is frozen and unpaid, and otherwise the timer sets the colour. The
// action mostly follows the status, with payment and freezing as exceptions.
void TestKdsRulesTiming::phase_data()
{
    QTest::addColumn<OrderEntity>("order");
    QTest::addColumn<microseconds>("elapsed");
    QTest::addColumn<quint32>("band");
    QTest::addColumn<std::optional<KdsTicketAdvance>>("advance");
    using A = KdsTicketAdvance;
    const std::optional<A> none;
    // Against the target of 20 used in phase(), minute 1 gives blue and minute 25 gives red unless
    // the ticket's state overrides the timer.
    const auto early = minSec(1, 0);
    const auto late = minSec(25, 0);
    QTest::newRow("new ticket starts") << ticket(OrderStatus::newOrder, {kCooking}) << early << kdsBandBlue
                                       << std::optional(A::start);
    QTest::newRow("cooking ticket finishes") << ticket(OrderStatus::cooking, {kCooking}) << late << kdsBandRed
                                             << std::optional(A::finish);
    QTest::newRow("ready and complete") << ticket(OrderStatus::ready, {kReady}) << late << kdsBandGreen
                                        << std::optional(A::serve);
    // Colour and action are decided separately: the unready line takes away the green, while the
    // ready status still offers serve.
    QTest::newRow("ready but a line pulled back") << ticket(OrderStatus::ready, {kReady, kCooking}) << early
                                                  << kdsBandBlue << std::optional(A::serve);
    // The reverse case: all lines are ready, so the band is green, but the status is still cooking
    // and the next action is finish.
    QTest::newRow("complete while still cooking status") << ticket(OrderStatus::cooking, {kReady}) << late
                                                         << kdsBandGreen << std::optional(A::finish);
    // This ticket would otherwise be green and offer serve; the stop replaces both.
    QTest::newRow("stopped and all ready") << ticket(OrderStatus::ready, {kReady}, false, false, true) << early
                                           << kdsBandRed << std::optional(A::acknowledgeStop);
    QTest::newRow("cancelled") << ticket(OrderStatus::cancelled, {kCooking}) << early << kdsBandRed
                               << std::optional(A::acknowledgeStop);
    // Payment lets a complete ticket be served directly, skipping the finish step its cooking
    // status would ask for.
    QTest::newRow("paid and complete serves") << ticket(OrderStatus::cooking, {kReady}, false, true) << late
                                              << kdsBandGreen << std::optional(A::serve);
    // A paid ticket with an unready line offers no action, and its band goes on showing the timer.
    QTest::newRow("paid not yet complete") << ticket(OrderStatus::cooking, {kCooking}, false, true) << late
                                           << kdsBandRed << none;
    // Being frozen without payment withholds both the green band and the action, although all
    // lines are ready.
    QTest::newRow("frozen unpaid all ready keeps urgency") << ticket(OrderStatus::ready, {kReady}, true) << early
                                                           << kdsBandBlue << none;
    // Payment lifts the effect of the freeze, so the ticket is green and can be served.
    QTest::newRow("frozen and paid complete") << ticket(OrderStatus::ready, {kReady}, true, true) << early
                                              << kdsBandGreen << std::optional(A::serve);
    // With no line of its own the ticket cannot be complete. After 17 of 20 minutes 3 are left,
    // under the 4-minute limit, so the band is amber.
    QTest::newRow("only other stations never complete")
        << ticket(OrderStatus::ready, {kOtherStation}) << minSec(17, 0) << kdsBandAmber << std::optional(A::serve);
    QTest::newRow("no lines never complete") << ticket(OrderStatus::newOrder, {}) << early << kdsBandBlue
                                             << std::optional(A::start);
    QTest::newRow("other station line ignored")
        << ticket(OrderStatus::cooking, {kReady, kOtherStation}) << early << kdsBandGreen
        << std::optional(A::finish);
}

void TestKdsRulesTiming::phase()
{
    QFETCH(OrderEntity, order);
    QFETCH(microseconds, elapsed);
    QFETCH(quint32, band);
    QFETCH(std::optional<KdsTicketAdvance>, advance);
    const KdsTicketPhase phase = kdsTicketPhase(elapsed, order, 20);
    // Colours are compared as hexadecimal text so that a failure shows readable values.
    QCOMPARE(QString::number(phase.bandColor, 16), QString::number(band, 16));
    QCOMPARE(phase.advance, advance);
}

// What the band says, for views that colour it from another palette: a
// stopped ticket and a late one are both red, but not the same tone.
void TestKdsRulesTiming::bandTone_data()
{
    QTest::addColumn<OrderEntity>("order");
    QTest::addColumn<microseconds>("elapsed");
    QTest::addColumn<KdsBandTone>("tone");
    QTest::addColumn<QString>("name");
    const auto early = minSec(1, 0);
    QTest::newRow("in time") << ticket(OrderStatus::cooking, {kCooking}) << early << KdsBandTone::normal << "normal";
    QTest::newRow("near the target") << ticket(OrderStatus::cooking, {kCooking}) << minSec(16, 0)
                                     << KdsBandTone::warning << "warning";
    QTest::newRow("past the target") << ticket(OrderStatus::cooking, {kCooking}) << minSec(20, 0) << KdsBandTone::late
                                     << "late";
    // Completion outranks the timer: 40 minutes against a target of 20 would otherwise be late.
    QTest::newRow("complete, however late") << ticket(OrderStatus::ready, {kReady}) << minSec(40, 0)
                                            << KdsBandTone::done << "done";
    // The same lines and time as the row above, but the unpaid freeze blocks done, so the timer's
    // tone returns.
    QTest::newRow("frozen unpaid complete stays late") << ticket(OrderStatus::ready, {kReady}, true) << minSec(40, 0)
                                                       << KdsBandTone::late << "late";
    QTest::newRow("stopped, even in time") << ticket(OrderStatus::ready, {kReady}, false, false, true) << early
                                           << KdsBandTone::stop << "stop";
    QTest::newRow("cancelled") << ticket(OrderStatus::cancelled, {kCooking}) << minSec(40, 0) << KdsBandTone::stop
                               << "stop";
}

void TestKdsRulesTiming::bandTone()
{
    QFETCH(OrderEntity, order);
    QFETCH(microseconds, elapsed);
    QFETCH(KdsBandTone, tone);
    QFETCH(QString, name);
    QCOMPARE(kdsBandTone(elapsed, order, 20), tone);
    QCOMPARE(kdsBandToneName(tone), name);
    // The tone's standard colour is the phase's band.
    QCOMPARE(QString::number(kdsBandToneColor(tone), 16),
             QString::number(kdsTicketPhase(elapsed, order, 20).bandColor, 16));
}

// Both numbers count only lines routed here, so the total can be smaller than the ticket's line
// count and may be zero.
void TestKdsRulesTiming::drawnProgress_data()
{
    QTest::addColumn<QList<OrderItemEntity>>("lines");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::newRow("empty") << QList<OrderItemEntity>{} << 0 << 0;
    QTest::newRow("mixed") << QList<OrderItemEntity>{kReady, kCooking, kReady} << 2 << 3;
    QTest::newRow("other station not counted") << QList<OrderItemEntity>{kReady, kOtherStation} << 1 << 1;
    QTest::newRow("only other stations") << QList<OrderItemEntity>{kOtherStation} << 0 << 0;
    // A ready line of another station must stay out of the done count as well as the total, or
    // done could exceed total.
    QTest::newRow("ready line of another station")
        << QList<OrderItemEntity>{line("x", KitchenItemStatus::ready, KdsRouting::other)} << 0 << 0;
}

void TestKdsRulesTiming::drawnProgress()
{
    QFETCH(QList<OrderItemEntity>, lines);
    QFETCH(int, done);
    QFETCH(int, total);
    QCOMPARE(kdsDrawnProgress(lines), std::make_pair(done, total));
}

// Starts the tests without a GUI application, so they run without a display. The generated moc
// file is included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestKdsRulesTiming)
#include "tst_kds_rules_timing.moc"
