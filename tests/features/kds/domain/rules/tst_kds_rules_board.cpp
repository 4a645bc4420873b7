// Board layout numbers, status picker gates, station colours, status palette
// and slider labels.
#include "core/l10n/AppLocalizations.h"
#include "features/kds/domain/rules/KdsBoardMetrics.h"
#include "features/kds/domain/rules/KdsRungGates.h"
#include "features/kds/domain/rules/KdsSliderLabels.h"
#include "features/kds/domain/rules/KdsStationColors.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"

#include "RuleFixtures.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <limits>

using namespace RuleFixtures;

// These types are used as table columns below. The optional is one of them because the colour
// tables need an empty value to mean that the text gives no colour.
Q_DECLARE_METATYPE(KdsRungGate)
Q_DECLARE_METATYPE(KitchenItemStatus)
Q_DECLARE_METATYPE(OrderStatus)
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

using S = KitchenItemStatus;

// The list is captured by value, so the returned function stays valid after the caller's list is
// gone.
std::function<bool(S)> recallable(QList<S> statuses)
{
    // As the board settings answer it: never from pending.
    return [statuses](S s) { return s != S::pending && statuses.contains(s); };
}

} // namespace

// The tests share no fixture state except the current locale of AppLocalizations, so one that
// compares translated text has to set the language itself first.
class TestKdsRulesBoard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnLayout_data();
    void columnLayout();
    void autoFillColumnsGuards_data();
    void autoFillColumnsGuards();
    void bottomBarHeight_data();
    void bottomBarHeight();
    void heightEstimate();
    void balanceExample();
    void balanceTieGoesLeft();
    void balancePlacesEveryItemOnceInOrder();
    void lineRungGate_data();
    void lineRungGate();
    void orderRungGate_data();
    void orderRungGate();
    void lockedReasons();
    void pickerStationColor_data();
    void pickerStationColor();
    void settingsStationColor_data();
    void settingsStationColor();
    void statusPalette();
    void sliderLabels_data();
    void sliderLabels();
    void textsFollowTheLanguage();
};

// Inset and gap are shares of the width, held between limits. At 1920 the inset share is 19.2 and
// is cut to 16, while the gap share of 9.6 stays; at 800 the shares of 8 and 4 are raised to 10
// and 6.
void TestKdsRulesBoard::columnLayout_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("inset");
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("columns");
    QTest::newRow("1920") << 1920.0 << 16.0 << 9.6 << 6;
    QTest::newRow("800") << 800.0 << 10.0 << 6.0 << 2;
    QTest::newRow("300") << 300.0 << 10.0 << 6.0 << 1;
    QTest::newRow("1200") << 1200.0 << 12.0 << 6.0 << 3;
}

void TestKdsRulesBoard::columnLayout()
{
    QFETCH(double, width);
    QFETCH(double, inset);
    QFETCH(double, gap);
    QFETCH(int, columns);
    const double e = clampVw(width, 0.01, 10, 16);
    const double g = clampVw(width, 0.005, 6, 10);
    QCOMPARE(e, inset);
    QCOMPARE(g, gap);
    // The inset comes off both sides first. For 1920 that leaves 1888, and n columns need n * 300
    // + (n - 1) * 9.6: six take 1848 and seven would take 2157.6, so the answer is 6.
    QCOMPARE(autoFillColumns(width - 2 * e, g, 300), columns);
}

// The result must not fall below one column, even for widths that give no usable number. Infinity
// has no int value, and NaN makes ordered comparisons false, so a plain check for width <= 0 would
// let it through.
void TestKdsRulesBoard::autoFillColumnsGuards_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<int>("columns");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("zero width") << 0.0 << 8.0 << 300.0 << 1;
    QTest::newRow("negative width") << -50.0 << 8.0 << 300.0 << 1;
    QTest::newRow("infinite width") << inf << 8.0 << 300.0 << 1;
    QTest::newRow("unknown width") << nan << 8.0 << 300.0 << 1;
    QTest::newRow("zero minimum") << 900.0 << 8.0 << 0.0 << 1;
    QTest::newRow("narrower than one column") << 120.0 << 8.0 << 300.0 << 1;
    // Two columns of 300 and one gap of 8 make exactly 608, so the boundary itself still fits two.
    QTest::newRow("exactly two with gap") << 608.0 << 8.0 << 300.0 << 2;
    QTest::newRow("a hair short of two") << 607.9 << 8.0 << 300.0 << 1;
}

void TestKdsRulesBoard::autoFillColumnsGuards()
{
    QFETCH(double, available);
    QFETCH(double, gap);
    QFETCH(double, minimum);
    QFETCH(int, columns);
    QCOMPARE(autoFillColumns(available, gap, minimum), columns);
}

// The middle row shows the share, 85 of 1000. The same share would give 34 at 400 and 183.6 at
// 2160, which the limits turn into 56 and 96.
void TestKdsRulesBoard::bottomBarHeight_data()
{
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("bar");
    QTest::newRow("small screen floor") << 400.0 << 56.0;
    QTest::newRow("in range") << 1000.0 << 85.0;
    QTest::newRow("tall screen ceiling") << 2160.0 << 96.0;
}

void TestKdsRulesBoard::bottomBarHeight()
{
    QFETCH(double, screen);
    QFETCH(double, bar);
    QCOMPARE(clampVh(screen), bar);
}

// An empty ticket measures 53 and the two lines add 70, although one of them is ready and belongs
// to another station. The factor 1.5 scales the whole sum, from 123 to 184.5.
void TestKdsRulesBoard::heightEstimate()
{
    OrderEntity two = order("a", {line("1"), line("2", S::ready, KdsRouting::other)});
    QCOMPARE(kdsTicketHeightEstimate(two), 123.0);
    QCOMPARE(kdsTicketHeightEstimate(order("b")), 53.0);
    QCOMPARE(kdsTicketHeightEstimate(two, 1.5), 184.5);

    // An acknowledged cancellation takes no room, so the height stays at 123. The two open ones
    // added next bring it to 237, which is 114 more.
    two.cancellations = {cancellation("c1", true)};
    QCOMPARE(kdsTicketHeightEstimate(two), 123.0);
    two.cancellations << cancellation("c2", false) << cancellation("c3", false);
    QCOMPARE(kdsTicketHeightEstimate(two), 237.0);
}

void TestKdsRulesBoard::balanceExample()
{
    const QList<OrderEntity> tickets{order("first", {line("1"), line("2")}), order("second", {line("3")}),
                                     order("third", {line("4")})};
    // "first" goes to the left column, and "second" to the still empty right one. "third" then
    // follows "second", because a ticket with one line is shorter than one with two. Counting
    // tickets instead of heights would have put it on the left.
    const auto columns = balanceColumns(tickets, 2, [](const OrderEntity &o) { return kdsTicketHeightEstimate(o); });
    QCOMPARE(columns.size(), 2);
    QCOMPARE(columns[0].size(), 1);
    QCOMPARE(columns[0][0].id, QStringLiteral("first"));
    QCOMPARE(columns[1].size(), 2);
    QCOMPARE(columns[1][0].id, QStringLiteral("second"));
    QCOMPARE(columns[1][1].id, QStringLiteral("third"));
}

void TestKdsRulesBoard::balanceTieGoesLeft()
{
    const auto flat = [](int) { return 10.0; };
    // With equal heights, 1, 2 and 3 fill the columns from the left. All three then stand at 10,
    // and the tie sends 4 back to the first.
    QCOMPARE(balanceColumns(QList<int>{1, 2, 3, 4}, 3, flat), (QList<QList<int>>{{1, 4}, {2}, {3}}));
    // Without items the columns still exist, so a caller can index them up to the count it asked
    // for.
    QCOMPARE(balanceColumns(QList<int>{}, 3, flat), (QList<QList<int>>{{}, {}, {}}));
    // A count of zero or less is treated as one column, so the items still have somewhere to go.
    QCOMPARE(balanceColumns(QList<int>{1, 2}, 0, flat), (QList<QList<int>>{{1, 2}}));
    QCOMPARE(balanceColumns(QList<int>{1, 2}, -4, flat), (QList<QList<int>>{{1, 2}}));
}

// Whatever the heights, every ticket lands in exactly one column, each column
// keeps the board's order, and the next ticket always goes to a shortest column.
void TestKdsRulesBoard::balancePlacesEveryItemOnceInOrder()
{
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        // The count runs from 0 to 29 and so can include an empty board; the column count runs
        // from 1 to 7, which also gives rounds with more columns than items.
        const int count = random.bounded(30);
        const int columnCount = 1 + random.bounded(7);
        QList<int> items;
        QHash<int, double> height;
        for (int i = 0; i < count; ++i) {
            items << i;
            // Heights run from 53 to 228 in steps of 35, so equal heights turn up often. Being
            // whole numbers, they add up without rounding, which the exact == in the replay relies
            // on.
            height[i] = 53 + 35 * random.bounded(6);
        }
        const auto columns = balanceColumns(items, columnCount, [&](int i) { return height[i]; });
        QCOMPARE(columns.size(), columnCount);

        QList<int> seen;
        for (const QList<int> &column : columns) {
            // Items are numbered in board order, so an ascending column is one that kept that
            // order.
            QVERIFY(std::is_sorted(column.begin(), column.end()));
            seen << column;
        }
        // Once sorted, the joined columns must equal the input list: a lost item would make it
        // shorter and a doubled one longer.
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, items);

        // Replay: at the moment each item was placed, its column was a shortest one.
        QList<double> running(columnCount, 0.0);
        QHash<int, int> columnOf;
        for (int c = 0; c < columnCount; ++c) {
            for (int i : columns[c])
                columnOf[i] = c;
        }
        for (int i : items) {
            const int c = columnOf[i];
            // This accepts any of several equally short columns; which one wins a tie is fixed in
            // balanceTieGoesLeft.
            QVERIFY(running[c] == *std::min_element(running.begin(), running.end()));
            // The height is added only after the check, because the choice was made on the columns
            // as they stood before this item.
            running[c] += height[i];
        }
    }
}

// Moving forward is allowed whatever the set holds, and the rung the line stands on is current.
// Only steps back ask the set, and they ask about the status being left, not the one being
// entered.
void TestKdsRulesBoard::lineRungGate_data()
{
    QTest::addColumn<QList<S>>("recallableStatuses");
    QTest::addColumn<S>("current");
    QTest::addColumn<KdsRungGate>("toPending");
    QTest::addColumn<KdsRungGate>("toCooking");
    QTest::addColumn<KdsRungGate>("toReady");
    using G = KdsRungGate;
    const QList<S> all{S::cooking, S::ready};
    QTest::newRow("pending, default") << all << S::pending << G::current << G::allowed << G::allowed;
    QTest::newRow("cooking, default") << all << S::cooking << G::allowed << G::current << G::allowed;
    QTest::newRow("ready, default") << all << S::ready << G::allowed << G::allowed << G::current;
    QTest::newRow("pending, none recallable") << QList<S>{} << S::pending << G::current << G::allowed << G::allowed;
    QTest::newRow("cooking, none recallable") << QList<S>{} << S::cooking << G::locked << G::current << G::allowed;
    QTest::newRow("ready, none recallable") << QList<S>{} << S::ready << G::locked << G::locked << G::current;
    // Going back is judged step by step. Leaving ready is permitted, so cooking is allowed, but
    // pending also needs a step out of cooking, which is not in the set.
    QTest::newRow("ready, only ready recallable")
        << QList<S>{S::ready} << S::ready << G::locked << G::allowed << G::current;
    // The first step out of ready is refused here, so pending is locked too, even though cooking
    // could be left.
    QTest::newRow("ready, only cooking recallable")
        << QList<S>{S::cooking} << S::ready << G::locked << G::locked << G::current;
    QTest::newRow("cooking, only cooking recallable")
        << QList<S>{S::cooking} << S::cooking << G::allowed << G::current << G::allowed;
    // There is no step back from pending, so having it in the set cannot unlock a step from
    // cooking.
    QTest::newRow("pending in the set changes nothing")
        << QList<S>{S::pending} << S::cooking << G::locked << G::current << G::allowed;
}

void TestKdsRulesBoard::lineRungGate()
{
    QFETCH(QList<S>, recallableStatuses);
    QFETCH(S, current);
    QFETCH(KdsRungGate, toPending);
    QFETCH(KdsRungGate, toCooking);
    QFETCH(KdsRungGate, toReady);
    const auto canRevert = recallable(recallableStatuses);
    QCOMPARE(kdsRungGateFor(canRevert, current, S::pending), toPending);
    QCOMPARE(kdsRungGateFor(canRevert, current, S::cooking), toCooking);
    QCOMPARE(kdsRungGateFor(canRevert, current, S::ready), toReady);
}

// An open order may move to any other status, backwards and to cancelled included. Once it is
// frozen or paid, only Ready stays open and the rest are locked.
void TestKdsRulesBoard::orderRungGate_data()
{
    QTest::addColumn<OrderStatus>("status");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<bool>("paid");
    // Gates of New, Cooking, Ready, Cancel Order as one text.
    QTest::addColumn<QString>("gates");
    QTest::newRow("new") << OrderStatus::newOrder << false << false << "current allowed allowed allowed";
    QTest::newRow("cooking") << OrderStatus::cooking << false << false << "allowed current allowed allowed";
    QTest::newRow("ready") << OrderStatus::ready << false << false << "allowed allowed current allowed";
    QTest::newRow("cancelled") << OrderStatus::cancelled << false << false << "allowed allowed allowed current";
    QTest::newRow("frozen") << OrderStatus::cooking << true << false << "locked locked allowed locked";
    // The lock rule comes before the check for the current status: Ready reads allowed and not
    // current, although the order is already there. In the frozen row above, Cooking is locked for
    // the same reason.
    QTest::newRow("paid and already ready") << OrderStatus::ready << false << true << "locked locked allowed locked";
    QTest::newRow("frozen and paid") << OrderStatus::newOrder << true << true << "locked locked allowed locked";
}

void TestKdsRulesBoard::orderRungGate()
{
    QFETCH(OrderStatus, status);
    QFETCH(bool, frozen);
    QFETCH(bool, paid);
    QFETCH(QString, gates);
    OrderEntity o = order("o");
    o.status = status;
    o.frozen = frozen;
    o.paid = paid;
    QStringList actual;
    // The words are joined in the order of kAllOrderStatuses, so the expected texts depend on that
    // list running New, Cooking, Ready, Cancelled.
    for (OrderStatus target : kAllOrderStatuses) {
        switch (kdsOrderRungGate(o, target)) {
        case KdsRungGate::current: actual << "current"; break;
        case KdsRungGate::allowed: actual << "allowed"; break;
        case KdsRungGate::locked: actual << "locked"; break;
        }
    }
    QCOMPARE(actual.join(' '), gates);
}

// Walks one order through frozen, then frozen and paid, then paid alone. With both flags set the
// paid hint wins, so the paid flag has to be looked at first.
void TestKdsRulesBoard::lockedReasons()
{
    OrderEntity o = order("o");
    o.frozen = true;
    QCOMPARE(kdsOrderRungLockedReasonKey(o), QStringLiteral("kds_frozen_hint"));
    o.paid = true;
    QCOMPARE(kdsOrderRungLockedReasonKey(o), QStringLiteral("kds_paid_hint"));
    o.frozen = false;
    QCOMPARE(kdsOrderRungLockedReasonKey(o), QStringLiteral("kds_paid_hint"));
    // The reason for a line takes no argument, as it does not depend on the order's flags.
    QCOMPARE(kdsLineRungLockedReasonKey(), QStringLiteral("kds_picker_locked"));
}

// The picker drops the first hash wherever it stands and then wants exactly six hexadecimal
// digits, to which it adds full opacity: E53#E3E becomes E53E3E and gives 0xFFE53E3E.
void TestKdsRulesBoard::pickerStationColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<quint32>>("color");
    const std::optional<quint32> none;
    QTest::newRow("hash and six digits") << "#E53E3E" << std::optional<quint32>(0xFFE53E3E);
    QTest::newRow("no hash, lower case") << "e53e3e" << std::optional<quint32>(0xFFE53E3E);
    QTest::newRow("hash elsewhere") << "E53#E3E" << std::optional<quint32>(0xFFE53E3E);
    QTest::newRow("black") << "#000000" << std::optional<quint32>(0xFF000000);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("short form") << "#FFF" << none;
    QTest::newRow("eight digits") << "#80E53E3E" << none;
    QTest::newRow("colour word") << "red" << none;
    QTest::newRow("six letters no hex") << "salmon" << none;
    // Removing one hash leaves #E53E3, which has the right length but is not hexadecimal. The rows
    // from here on all leave six characters, so a length check alone would accept them.
    QTest::newRow("only first hash removed") << "##E53E3" << none;
    QTest::newRow("sign inside") << "#-12345" << none;
    QTest::newRow("trailing space") << "#E53E3 " << none;
    // A base 16 number parser may take 0x as a prefix and read 1234, so the characters have to be
    // checked one by one.
    QTest::newRow("0x prefix") << "0x1234" << none;
}

void TestKdsRulesBoard::pickerStationColor()
{
    QFETCH(QString, text);
    QFETCH(std::optional<quint32>, color);
    QCOMPARE(kdsPickerStationColor(text), color);
    // The dot needs some colour to draw, so a text that gives none falls back to the green
    // 0xFF38A169.
    QCOMPARE(kdsPickerStationDotColor(text), color.value_or(0xFF38A169));
}

// The settings form is stricter than the picker's: the hash is required and must come first,
// followed by six hexadecimal digits in either case. The same text can therefore have a colour in
// the picker and none here, as e53e3e does.
void TestKdsRulesBoard::settingsStationColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<quint32>>("color");
    const std::optional<quint32> none;
    QTest::newRow("upper case") << "#E53E3E" << std::optional<quint32>(0xFFE53E3E);
    QTest::newRow("lower case") << "#e53e3e" << std::optional<quint32>(0xFFE53E3E);
    QTest::newRow("no hash") << "e53e3e" << none;
    QTest::newRow("hash elsewhere") << "E53#E3E" << none;
    QTest::newRow("eight digits") << "#80E53E3E" << none;
    QTest::newRow("not hexadecimal") << "#GGGGGG" << none;
    QTest::newRow("0x inside") << "#0x1234" << none;
    QTest::newRow("space inside") << "# 12345" << none;
    QTest::newRow("empty") << "" << none;
}

void TestKdsRulesBoard::settingsStationColor()
{
    QFETCH(QString, text);
    QFETCH(std::optional<quint32>, color);
    QCOMPARE(kdsSettingsStationColor(text), color);
}

// Pending and cooking share one blue accent, so the accent alone cannot tell them apart; only
// ready has its own.
void TestKdsRulesBoard::statusPalette()
{
    QCOMPARE(kdsStatusPalette(S::pending).accent, 0xFF2563EBu);
    QCOMPARE(kdsStatusPalette(S::cooking).accent, 0xFF2563EBu);
    QCOMPARE(kdsStatusPalette(S::ready).accent, 0xFF16A34Au);
}

// Auto stands for a scale of 1.0 with a small tolerance, since slider values are doubles. The
// nearest steps, 0.95 and 1.05, must stay outside it.
void TestKdsRulesBoard::sliderLabels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("isAuto");
    QTest::addColumn<QString>("percent");
    QTest::newRow("one") << 1.0 << true << "100%";
    QTest::newRow("within a thousandth") << 1.0005 << true << "100%";
    QTest::newRow("slider step above") << 1.05 << false << "105%";
    QTest::newRow("slider step below") << 0.95 << false << "95%";
    QTest::newRow("quarter") << 1.25 << false << "125%";
    QTest::newRow("lowest") << 0.8 << false << "80%";
    QTest::newRow("highest") << 2.2 << false << "220%";
    QTest::newRow("dish row lowest") << 0.85 << false << "85%";
    // 1.15 has no exact binary form, so the product with 100 can land just below 115. The
    // percentage has to be rounded, as cutting it off could show 114%.
    QTest::newRow("accumulated steps") << 0.8 + 0.05 * 7 << false << "115%";
}

void TestKdsRulesBoard::sliderLabels()
{
    QFETCH(double, value);
    QFETCH(bool, isAuto);
    QFETCH(QString, percent);
    QCOMPARE(kdsIsAutoScale(value), isAuto);
    QCOMPARE(kdsPercentLabel(value), percent);
    // The word Auto is translated, so the language is set before the label is compared. The
    // percent text above is expected without any language being chosen.
    AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    QCOMPARE(kdsScaleLabel(value), isAuto ? QStringLiteral("Auto") : percent);
}

// The reasons and the label are looked up at each call, so a change of language shows in the next
// one without any reset. The Russian locale stays set when this test ends.
void TestKdsRulesBoard::textsFollowTheLanguage()
{
    OrderEntity paid = order("o");
    paid.paid = true;
    AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    QCOMPARE(kdsLineRungLockedReason(), QStringLiteral("This station cannot step back from here"));
    QCOMPARE(kdsOrderRungLockedReason(paid), QStringLiteral("Bill is closed — only the dishes can be ticked"));
    QCOMPARE(kdsScaleLabel(1.0), QStringLiteral("Auto"));
    AppLocalizations::setCurrentLocale(QStringLiteral("ru"));
    QCOMPARE(kdsScaleLabel(1.0), QStringLiteral("Авто"));
    // A percentage has no words to translate and reads the same in Russian.
    QCOMPARE(kdsScaleLabel(1.5), QStringLiteral("150%"));
}

QTEST_GUILESS_MAIN(TestKdsRulesBoard)
#include "tst_kds_rules_board.moc"
