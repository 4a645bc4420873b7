/*
 * Drives the kitchen status picker without any UI: a test builds a ticket in memory, opens the
 * picker on one of its lines or on the whole ticket, then taps rungs, pad cells or keys. Results
 * are read back from the variant maps the controller exposes and from its signals, which Qt signal
 * spies record. Rungs and pad cells are addressed by position, so their order is part of what is
 * checked. A fresh controller is made for each test, while one fake clock serves them all and
 * moves only when a test advances it.
 */
#include "FakeScheduler.h"
#include "TestSupport.h"

#include "core/l10n/AppLocalizations.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"
#include "features/kds/presentation/picker/KdsStatusPickerController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using KS = KitchenItemStatus;
using Statuses = OrderedSet<KitchenItemStatus>;

namespace {

const QDateTime kFired(QDate(2026, 3, 14), QTime(11, 58)); // two minutes before FakeScheduler's start

// Builds a line fired at the same moment as the ticket unless told otherwise, so by default it
// does not count as added later. Product id and name derive from the line id: "l1" gives "p-l1"
// and "Dish l1", which the preview checks rely on.
OrderItemEntity line(const QString &id, KS status, int quantity = 1, const QString &unit = QStringLiteral("pcs"),
                     std::optional<QDateTime> firedAt = kFired)
{
    OrderItemEntity l;
    l.id = id;
    l.productId = QStringLiteral("p-") + id;
    l.productName = QStringLiteral("Dish ") + id;
    l.quantity = quantity;
    l.orderedQuantity = quantity;
    // A weighed line gets 0.35 whatever its quantity, so a preview that printed the quantity
    // instead of the amount would show up. Counted lines have amount equal to quantity.
    l.amount = unit == QLatin1String("kg") ? 0.35 : quantity;
    l.unit = unit;
    l.status = status;
    l.firedAt = firedAt;
    return l;
}

// The list is taken by value and moved in, so callers can pass temporaries and keep their own line
// objects. The id "o-1" is the one expected back in the chosen signals.
OrderEntity ticket(QList<OrderItemEntity> items, OrderStatus status = OrderStatus::cooking)
{
    OrderEntity o;
    o.id = QStringLiteral("o-1");
    o.orderNumber = 42;
    o.status = status;
    o.firedAt = kFired;
    o.createdAt = kFired;
    o.items = std::move(items);
    return o;
}

// Reduces the rungs to their gate words in the order given, so one list comparison checks both the
// number of rungs and the gate of each.
QStringList gatesOf(const QVariantList &rungs)
{
    QStringList out;
    for (const QVariant &r : rungs)
        out << r.toMap().value("gate").toString();
    return out;
}

// Turns a comma-separated list of wire names into a set. Empty parts are skipped, so an empty
// string yields an empty set, meaning that nothing may be recalled.
Statuses statusesFrom(const QString &text)
{
    Statuses set;
    for (const QString &w : text.split(',', Qt::SkipEmptyParts))
        set.insert(kitchenItemStatusFromWire(w));
    return set;
}

} // namespace

// Qt Test runs the private slots in declaration order and repeats a test once per row of its
// matching _data slot. init and cleanup run around every row, so no picker state passes from one
// row to the next.
class TstKdsStatusPicker : public QObject {
    Q_OBJECT
private:
    // Shared by all tests and not rewound in init. headerFollowsTheClock expects exactly two
    // minutes since firing, so a test that advances this clock must not run before it. Declared
    // ahead of the picker so that it outlives it.
    FakeScheduler clock;
    std::unique_ptr<KdsStatusPickerController> picker;

    // Opens a one-line ticket with the given recall set. The settings go in before the opening, so
    // the gates under test come from this set and not from a previous one.
    void openLine(const OrderItemEntity &l, const QString &recallable = QStringLiteral("COOKING,READY"))
    {
        picker->setBoardSettings(KdsBoardSettings::defaults().copyWith({.recallableStatuses = statusesFrom(recallable)}));
        picker->openLine(ticket({l}), l, true);
    }

private Q_SLOTS:
    // The tests that compare translated text expect English, so the locale is fixed once rather
    // than taken from the machine.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }
    void init()
    {
        picker = std::make_unique<KdsStatusPickerController>();
        picker->setScheduler(clock);
    }
    void cleanup() { picker.reset(); }

    // Moving forward is allowed whatever the recall set holds. Moving back needs every status
    // stepped out of to be recallable: from Ready with only READY in the set, Cooking is allowed,
    // but Waiting is locked because it would also mean leaving COOKING.
    void lineGates_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("recallable");
        QTest::addColumn<QStringList>("gates"); // Waiting, Cooking, Ready

        QTest::newRow("pending") << "PENDING" << "COOKING,READY" << QStringList{"current", "allowed", "allowed"};
        QTest::newRow("pending, nothing recallable") << "PENDING" << "" << QStringList{"current", "allowed", "allowed"};
        QTest::newRow("cooking, default set") << "COOKING" << "COOKING,READY" << QStringList{"allowed", "current", "allowed"};
        QTest::newRow("cooking, nothing recallable") << "COOKING" << "" << QStringList{"locked", "current", "allowed"};
        QTest::newRow("ready, default set") << "READY" << "COOKING,READY" << QStringList{"allowed", "allowed", "current"};
        QTest::newRow("ready, only ready recallable") << "READY" << "READY" << QStringList{"locked", "allowed", "current"};
        QTest::newRow("ready, only cooking recallable") << "READY" << "COOKING" << QStringList{"locked", "locked", "current"};
        QTest::newRow("ready, nothing recallable") << "READY" << "" << QStringList{"locked", "locked", "current"};
    }
    void lineGates()
    {
        QFETCH(QString, current);
        QFETCH(QString, recallable);
        QFETCH(QStringList, gates);
        openLine(line("l1", kitchenItemStatusFromWire(current)), recallable);
        const QVariantList rungs = picker->rungs();
        QCOMPARE(gatesOf(rungs), gates);
        QStringList keys;
        for (int i = 0; i < rungs.size(); ++i) {
            const QVariantMap r = rungs[i].toMap();
            keys << r.value("key").toString();
            // Only a locked rung carries a reason. The current rung cannot be tapped either, yet
            // it must not show one.
            QCOMPARE(r.value("reasonKey").toString(),
                     gates[i] == "locked" ? QStringLiteral("kds_picker_locked") : QString());
        }
        // The keys come out in kitchen order whichever status is current, so position 0 is Waiting
        // in every row.
        QCOMPARE(keys, (QStringList{"kds-rung-PENDING", "kds-rung-COOKING", "kds-rung-READY"}));
        QCOMPARE(AppLocalizations::tr("kds_picker_locked"), QStringLiteral("This station cannot step back from here"));
    }

    // With nothing recallable a cooking line offers one rung of each gate. Refused taps, including
    // an index past the last rung, return false, emit nothing and leave the picker open. An
    // accepted tap emits once and closes it, after which the same index is refused.
    void onlyAllowedRungsReactToTaps()
    {
        openLine(line("l1", KS::cooking), QString());
        QSignalSpy chosen(picker.get(), &KdsStatusPickerController::lineChosen);
        QVERIFY(!picker->choose(0)); // locked
        QVERIFY(!picker->choose(1)); // current
        QVERIFY(!picker->choose(7)); // none
        QVERIFY(picker->isOpen());
        QCOMPARE(chosen.size(), 0);
        QVERIFY(picker->choose(2));
        QVERIFY(!picker->isOpen());
        QCOMPARE(chosen.size(), 1);
        // The arguments are line id, order id, wire status and units. This line has a single
        // piece, so no pad is shown and the units are -1, meaning the whole line.
        QCOMPARE(chosen[0], (QVariantList{"l1", "o-1", "READY", -1}));
        QVERIFY(!picker->choose(2)); // closed
    }

    void boardSettingsRegateAnOpenPicker()
    {
        // These locals are destroyed in reverse order: the controller goes before the container it
        // is attached to, and the container before the store and its directory. Keep that order
        // when adding more.
        QTemporaryDir dir;
        auto store = PreferenceStore::open(dir.filePath("prefs.json"));
        AppContainer container;
        container.overrideWith(preferenceStoreProvider, borrowHolder(*store));
        container.overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
        KdsStatusPickerController attached;
        attached.attach(&container);
        const OrderItemEntity l = line("l1", KS::ready);
        attached.openLine(ticket({l}), l, false);
        QCOMPARE(gatesOf(attached.rungs()), (QStringList{"allowed", "allowed", "current"}));
        // Created after the opening, so it counts only signals caused by the settings change.
        QSignalSpy regated(&attached, &KdsStatusPickerController::rungsChanged);
        auto settings = container.read(kdsBoardSettingsProvider);
        // The change goes through the settings provider, not through the picker, which proves that
        // an attached picker follows it by itself. Dropping COOKING from the set locks Waiting and
        // leaves Cooking allowed.
        TestSupport::waitFor(settings->update(settings->settings().copyWith({.recallableStatuses = Statuses{KS::ready}})));
        // At least one signal is enough; how often the picker announces a change is left open.
        QVERIFY(regated.size() >= 1);
        QCOMPARE(gatesOf(attached.rungs()), (QStringList{"locked", "allowed", "current"}));
    }

    void padShownOnlyForCountedLinesAboveOne_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("shown");
        QTest::newRow("3 pieces") << 3 << "pcs" << true;
        QTest::newRow("1 piece") << 1 << "pcs" << false;
        QTest::newRow("weighed") << 3 << "kg" << false;
    }
    void padShownOnlyForCountedLinesAboveOne()
    {
        QFETCH(int, quantity);
        QFETCH(QString, unit);
        QFETCH(bool, shown);
        openLine(line("l1", KS::pending, quantity, unit));
        QCOMPARE(picker->padVisible(), shown);
        QCOMPARE(picker->cells().isEmpty(), !shown);
        QCOMPARE(picker->canStepUp(), shown);
        // Opens a ticket straight over the open line picker. Its line has five pieces, enough for
        // a pad on a line picker, so the hidden pad shows that whole tickets have none and that
        // nothing lingers from the line.
        picker->openTicket(ticket({line("l1", KS::pending, 5)}));
        QVERIFY(!picker->padVisible());
    }

    void padForThreePieces()
    {
        openLine(line("l1", KS::pending, 3));
        const QVariantList cells = picker->cells();
        // Cell 0 is All and cells 1 to 9 stand for that many pieces, so a cell's index equals its
        // count. Cells above the line's quantity stay in the list but are disabled.
        QCOMPARE(cells.size(), 10);
        QStringList enabled;
        for (const QVariant &c : cells)
            if (c.toMap().value("enabled").toBool())
                enabled << c.toMap().value("key").toString();
        QCOMPARE(enabled, (QStringList{"kds-qty-all", "kds-qty-1", "kds-qty-2", "kds-qty-3"}));
        QVERIFY(cells[0].toMap().value("selected").toBool());

        // An empty optional means All. Stepping up from there goes to 1, not to the full quantity,
        // and there is nothing below All to step down to.
        QCOMPARE(picker->units(), std::nullopt);
        QVERIFY(!picker->canStepDown());
        for (int expected : {1, 2, 3}) {
            picker->stepUp();
            QCOMPARE(picker->units(), expected);
        }
        QVERIFY(!picker->canStepUp());
        // Stepping up at the limit is ignored: the count neither passes the quantity nor wraps
        // round to All.
        picker->stepUp();
        QCOMPARE(picker->units(), 3);

        picker->pickCell(7); // greyed
        QCOMPARE(picker->units(), 3);
        picker->pickCell(1);
        QVERIFY(picker->cells()[1].toMap().value("selected").toBool());
        QVERIFY(!picker->cells()[0].toMap().value("selected").toBool());
        // Stepping down from 1 returns to All instead of reaching 0, so the pad cannot ask for
        // zero pieces. unitsOrAll reports the same state as -1.
        picker->stepDown();
        QCOMPARE(picker->units(), std::nullopt);
        QCOMPARE(picker->unitsOrAll(), -1);
        QVERIFY(picker->isOpen()); // the pad never closes the picker
    }

    // The cells end at 9, so larger counts are reached by stepping. From 9 the loop takes three
    // steps and stops at 12, where canStepUp turns false; without that limit it would not end.
    void padForTwelvePieces()
    {
        openLine(line("l1", KS::pending, 12));
        for (const QVariant &c : picker->cells())
            QVERIFY(c.toMap().value("enabled").toBool());
        picker->pickCell(9);
        while (picker->canStepUp())
            picker->stepUp();
        QCOMPARE(picker->units(), 12);
    }

    // pickCell takes a count, with -1 for All, although All sits at index 0 in the cell list.
    // Picking 2 and then -1 discards the 2, so the result is -1. On the weighed line the pick of 2
    // has no effect, since there is no pad.
    void resultCarriesTheUnitsAtTheTap_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QList<int>>("cells"); // picked in turn; -1 for All
        QTest::addColumn<int>("units");
        QTest::newRow("2 then Ready") << 3 << "pcs" << QList<int>{2} << 2;
        QTest::newRow("2, All, then Ready") << 3 << "pcs" << QList<int>{2, -1} << -1;
        QTest::newRow("All then Ready") << 3 << "pcs" << QList<int>{-1} << -1;
        QTest::newRow("weighed line has no units") << 3 << "kg" << QList<int>{2} << -1;
    }
    void resultCarriesTheUnitsAtTheTap()
    {
        QFETCH(int, quantity);
        QFETCH(QString, unit);
        QFETCH(QList<int>, cells);
        QFETCH(int, units);
        openLine(line("l1", KS::pending, quantity, unit));
        for (int c : cells)
            picker->pickCell(c);
        QSignalSpy chosen(picker.get(), &KdsStatusPickerController::lineChosen);
        // Index 2 is Ready, which is allowed from a pending line, so each row reaches the signal
        // and only the units differ.
        QVERIFY(picker->choose(2));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][2].toString(), QStringLiteral("READY"));
        QCOMPARE(chosen[0][3].toInt(), units);
    }

    // Keys from a keyboard or bump bar: what each one does on a line of
    // three pieces (pad shown) and of one (no pad: the pad's keys go on).
    void keys_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QStringList>("actions");
        // One answer per action, matched by index, so both lists must have the same length. False
        // means the picker left the key alone and the caller may use it for something else.
        QTest::addColumn<QList<bool>>("handled");
        QTest::addColumn<int>("units"); // -1 for All
        QTest::addColumn<QString>("chosen"); // status chosen, empty for none
        QTest::addColumn<bool>("open");
        // The line is pending, so one step down lands on Cooking, and bump then chooses that rung
        // just as a tap would.
        QTest::newRow("down then Enter") << 3 << QStringList{"down", "bump"} << QList<bool>{true, true} << -1
                                         << "COOKING" << false;
        // Sideways keys act as the pad's stepper: right twice goes from All to 1 to 2. In the next
        // row ticket3 sets the count to 3 and left lowers it to 2.
        QTest::newRow("pad: right twice, 2 steps") << 3 << QStringList{"right", "right"} << QList<bool>{true, true}
                                                   << 2 << "" << true;
        QTest::newRow("pad: a count, then left") << 3 << QStringList{"ticket3", "left"} << QList<bool>{true, true}
                                                 << 2 << "" << true;
        QTest::newRow("no pad: counts and sideways go on") << 1 << QStringList{"ticket2", "left", "right"}
                                                           << QList<bool>{false, false, false} << -1 << "" << true;
        QTest::newRow("Esc closes with nothing") << 3 << QStringList{"close"} << QList<bool>{true} << -1 << ""
                                                 << false;
        QTest::newRow("board keys go on") << 3 << QStringList{"undo", "allDay", "home", "menu"}
                                          << QList<bool>{false, false, false, false} << -1 << "" << true;
        QTest::newRow("a malformed count goes on") << 3 << QStringList{"ticketx"} << QList<bool>{false} << -1 << ""
                                                   << true;
    }
    void keys()
    {
        QFETCH(int, quantity);
        QFETCH(QStringList, actions);
        QFETCH(QList<bool>, handled);
        QFETCH(int, units);
        QFETCH(QString, chosen);
        QFETCH(bool, open);
        openLine(line("l1", KS::pending, quantity));
        QSignalSpy lines(picker.get(), &KdsStatusPickerController::lineChosen);
        for (int i = 0; i < actions.size(); ++i)
            QCOMPARE(picker->handle(actions[i]), handled[i]);
        QCOMPARE(picker->isOpen(), open);
        // The pad is read only while the picker is open; rows that end closed do not check their
        // units value.
        if (open)
            QCOMPARE(picker->unitsOrAll(), units);
        QCOMPARE(lines.size(), chosen.isEmpty() ? 0 : 1);
        if (!chosen.isEmpty())
            QCOMPARE(lines[0][2].toString(), chosen);
    }

    // Reopens the very same line after a pick of 2, so a count remembered by line id would be
    // caught.
    void unitsStartAtAllOnEveryOpening()
    {
        openLine(line("l1", KS::pending, 3));
        picker->pickCell(2);
        picker->dismiss();
        openLine(line("l1", KS::pending, 3));
        QCOMPARE(picker->units(), std::nullopt);
    }

    // A frozen or paid ticket locks every rung except Ready, the current one included: a frozen
    // cooking ticket shows Cooking as locked, not current. On a paid ticket Ready can be tapped
    // even when the order is ready already. If both flags are set, the paid reason wins.
    void ticketRungs_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QStringList>("gates"); // New, Cooking, Ready, Cancel Order
        QTest::addColumn<QString>("reasonKey");
        QTest::newRow("ordinary cooking") << int(OrderStatus::cooking) << false << false
                                          << QStringList{"allowed", "current", "allowed", "allowed"} << "";
        QTest::newRow("frozen") << int(OrderStatus::cooking) << true << false
                                << QStringList{"locked", "locked", "allowed", "locked"} << "kds_frozen_hint";
        QTest::newRow("paid and ready") << int(OrderStatus::ready) << false << true
                                        << QStringList{"locked", "locked", "allowed", "locked"} << "kds_paid_hint";
        QTest::newRow("frozen and paid") << int(OrderStatus::newOrder) << true << true
                                         << QStringList{"locked", "locked", "allowed", "locked"} << "kds_paid_hint";
    }
    void ticketRungs()
    {
        QFETCH(int, status);
        QFETCH(bool, frozen);
        QFETCH(bool, paid);
        QFETCH(QStringList, gates);
        QFETCH(QString, reasonKey);
        OrderEntity o = ticket({line("l1", KS::ready)}, OrderStatus(status));
        o.frozen = frozen;
        o.paid = paid;
        picker->openTicket(o);
        QVERIFY(!picker->isLinePicker());
        QVERIFY(!picker->hasTechCard());
        const QVariantList rungs = picker->rungs();
        QCOMPARE(gatesOf(rungs), gates);
        QStringList keys;
        for (int i = 0; i < rungs.size(); ++i) {
            const QVariantMap r = rungs[i].toMap();
            keys << r.value("key").toString();
            QCOMPARE(r.value("reasonKey").toString(), gates[i] == "locked" ? reasonKey : QString());
            // The divider stands only before the last rung and sets Cancel Order apart from the
            // status steps.
            QCOMPARE(r.value("dividerBefore").toBool(), i == 3);
        }
        QCOMPARE(keys, (QStringList{"kds-order-rung-newOrder", "kds-order-rung-cooking", "kds-order-rung-ready",
                                    "kds-order-rung-cancelled"}));
        QSignalSpy chosen(picker.get(), &KdsStatusPickerController::orderChosen);
        // Every refused rung, current or locked, is tapped first and must emit nothing. Ready is
        // allowed in all the rows, so the tap that follows also shows that the refusals left the
        // picker usable.
        for (int i = 0; i < gates.size(); ++i)
            if (gates[i] != "allowed")
                QVERIFY(!picker->choose(i));
        QCOMPARE(chosen.size(), 0);
        QVERIFY(picker->choose(2));
        // An order result holds the order id and a lower-case status name. Unlike a line result it
        // has no units and does not use the upper-case wire form.
        QCOMPARE(chosen[0], (QVariantList{"o-1", "ready"}));
    }

    void lockedTicketReasonsInEnglish()
    {
        QCOMPARE(AppLocalizations::tr("kds_frozen_hint"), QStringLiteral("Guest is paying — the order cannot be moved"));
        QCOMPARE(AppLocalizations::tr("kds_paid_hint"), QStringLiteral("Bill is closed — only the dishes can be ticked"));
    }

    // A ticket with no lines can still be cancelled; the rungs do not depend on its items.
    void cancelOrderIsReturned()
    {
        picker->openTicket(ticket({}));
        QSignalSpy chosen(picker.get(), &KdsStatusPickerController::orderChosen);
        QVERIFY(picker->choose(3));
        QCOMPARE(chosen[0][1].toString(), QStringLiteral("cancelled"));
    }

    void dismissReturnsNothing()
    {
        openLine(line("l1", KS::pending, 3));
        QSignalSpy lines(picker.get(), &KdsStatusPickerController::lineChosen);
        QSignalSpy dismissed(picker.get(), &KdsStatusPickerController::dismissed);
        picker->pickCell(2);
        picker->dismiss();
        // The second call finds the picker closed and must stay silent, so a listener hears of one
        // dismissal only. The picked count of 2 is dropped without a line result.
        picker->dismiss();
        QCOMPARE(dismissed.size(), 1);
        QCOMPARE(lines.size(), 0);
        QVERIFY(!picker->isOpen());
    }

    // A line fired after its ticket is marked as added, but not once it is ready: l2 and l3 are
    // both fired 60 seconds late and only l2 gets the mark. l1 shares the ticket's time and gets
    // none.
    void previewRows()
    {
        OrderItemEntity first = line("l1", KS::pending, 2);
        OrderItemEntity late = line("l2", KS::cooking, 1, "pcs", kFired.addSecs(60));
        OrderItemEntity lateReady = line("l3", KS::ready, 1, "kg", kFired.addSecs(60));
        const OrderEntity o = ticket({first, late, lateReady});

        picker->openTicket(o);
        QVariantList rows = picker->previewRows();
        QCOMPARE(rows.size(), 3);
        // A counted line shows its quantity with a times sign, while a weighed one shows its
        // amount and unit. The colour follows the line's status.
        QCOMPARE(rows[0].toMap().value("prefix").toString(), QStringLiteral("2×"));
        QCOMPARE(rows[0].toMap().value("color").value<QColor>(), QColor(0xFF2563EB));
        QCOMPARE(rows[2].toMap().value("color").value<QColor>(), QColor(0xFF16A34A));
        QCOMPARE(rows[2].toMap().value("prefix").toString(), QStringLiteral("0.35 kg"));
        QCOMPARE(rows[0].toMap().value("added").toBool(), false);
        QCOMPARE(rows[1].toMap().value("added").toBool(), true);
        QCOMPARE(rows[1].toMap().value("addedKey").toString(), QStringLiteral("kds-preview-added-l2"));
        QCOMPARE(rows[2].toMap().value("added").toBool(), false); // ready
        for (const QVariant &r : rows)
            QVERIFY(!r.toMap().value("picked").toBool());

        // The line picker shows the ticket's own version of the line...
        OrderItemEntity stale = late;
        // The copy differs from the ticket's line in name only, so the name displayed tells which
        // of the two was used.
        stale.productName = QStringLiteral("old name");
        picker->openLine(o, stale, false);
        rows = picker->previewRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toMap().value("name").toString(), QStringLiteral("Dish l2"));
        QVERIFY(rows[0].toMap().value("picked").toBool());
        // ...or the passed one when the ticket no longer has it.
        picker->openLine(ticket({first}), stale, false);
        QCOMPARE(picker->previewRows()[0].toMap().value("name").toString(), QStringLiteral("old name"));

        picker->openTicket(ticket({}));
        QVERIFY(picker->previewRows().isEmpty());
    }

    void headerFollowsTheClock()
    {
        OrderEntity o = ticket({line("l1", KS::cooking), line("l2", KS::pending)});
        o.orderType = OrderType::takeaway;
        // A line routed elsewhere is left out of the item total, which is why two lines of one
        // piece each count as 1.
        o.items[1].routing = KdsRouting::other;
        o.tableNumber = QStringLiteral("7");
        // With an empty place name the header falls back to the table number, "7".
        o.placeName = QString();
        o.guestCount = 4;
        o.waiterName = QStringLiteral("Dilnoza");
        // Takeaway has a shorter target than the other two, so the switch to red below can only
        // come from using this order's own type.
        picker->setClockContext(std::chrono::seconds(0), KdsTargetsDto{.dineIn = 30, .takeaway = 10, .delivery = 30});
        picker->openTicket(o);
        QCOMPARE(picker->elapsedLabel(), QStringLiteral("02:00"));
        QCOMPARE(picker->bandColor(), QColor::fromRgba(kdsBandBlue));
        QCOMPARE(picker->totalItems(), 1);
        QCOMPARE(picker->guestCount(), 4);
        QCOMPARE(picker->place(), QStringLiteral("7"));
        QCOMPARE(picker->waiterName(), QStringLiteral("Dilnoza"));

        QSignalSpy ticks(picker.get(), &KdsStatusPickerController::clockChanged);
        // The open picker signals once per second of fake time: seven seconds give seven signals
        // and move the label from 02:00 to 02:07.
        clock.advance(7'000);
        QCOMPARE(ticks.size(), 7);
        QCOMPARE(picker->elapsedLabel(), QStringLiteral("02:07"));
        // Elapsed time is now 2:00 + 0:07 + 8:00 = 10:07, just over the takeaway target but far
        // below 30 minutes.
        clock.advance(8 * 60'000); // past the takeaway target of 10 minutes
        QCOMPARE(picker->bandColor(), QColor::fromRgba(kdsBandRed));

        picker->dismiss();
        // Forgets the ticks from the open period, so any signal counted next must have come after
        // the dismissal.
        ticks.clear();
        clock.advance(5'000);
        QCOMPARE(ticks.size(), 0); // no clock while closed
    }
};

// Supplies main for the test program. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp, so its generated meta-object code has to be compiled in this same
// unit.
QTEST_MAIN(TstKdsStatusPicker)
#include "tst_kds_status_picker.moc"
