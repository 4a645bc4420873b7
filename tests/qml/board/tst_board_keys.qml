import QtQuick
import QtTest
import Kds
import "BoardData.js" as Data
import "../support/Touch.js" as Touch

// The board from a keyboard or a bump bar: the cursor, the step a key runs
// on each kind of ticket, the ticket picker by keys, the keys handed on
// (undo, home), and the all-day panel. A held key or a bouncing one acts
// once; the keys keep reaching the board after taps and closed dialogs.
TestCase {
    id: testCase
    name: "BoardKeys"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    // The home dashboard the board is pushed over, in the tests that need it.
    property var home: null

    Component {
        id: screenComponent
        KdsBoardScreen { width: testCase.width; height: testCase.height }
    }
    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: homeComponent
        KdsHomeScreen { width: testCase.width; height: testCase.height }
    }

    function init() {
        fixture.reset()
    }

    // n tickets, earliest first; at 1280 wide the board has four columns.
    function tickets(n, opts) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push(Data.order("o" + i, 100 + i, [Data.line("l" + i)], Object.assign({ firedAt: fixture.ago(30 - i) }, opts || {})))
        return list
    }

    function boardWith(orders) {
        fixture.load(Data.feed(fixture.ago(0), orders))
        const screen = createTemporaryObject(screenComponent, testCase)
        // Every ticket placed, the first ones' cards built (a busy board
        // builds only the cards near the view).
        const last = orders[orders.length - 1].id
        tryVerify(() => findChild(screen, "kds-ticket-" + orders[0].id) !== null
                        && screen.board.columnIds().some((ids) => ids.indexOf(last) >= 0))
        tryVerify(() => screen.activeFocus)
        return screen
    }

    // The board as the application holds it: pushed over the home dashboard,
    // whose page stack and the dialogs' overlay sit between it and the window.
    function boardOverHome(orders) {
        fixture.load(Data.feed(fixture.ago(0), orders))
        const home = createTemporaryObject(homeComponent, testCase)
        testCase.home = home
        home.openBoard()
        tryVerify(() => home.stack.depth === 2 && !home.stack.busy, 5000)
        const screen = home.stack.currentItem
        tryVerify(() => findChild(screen, "kds-ticket-" + orders[orders.length - 1].id) !== null)
        tryVerify(() => screen.activeFocus)
        return screen
    }

    // A deliberate press: far enough after the one before that it is never
    // read as that key's bounce.
    function press(key) {
        fixture.advance(200)
        keyClick(key)
        fixture.settle()
    }

    // A bump bar's contact bouncing: the same key again `ms` later.
    function bounce(key, ms) {
        fixture.advance(ms)
        keyClick(key)
        fixture.settle()
    }

    function test_cursor_moves_through_the_columns() {
        const screen = boardWith(tickets(6))
        const keys = screen.keys
        // Four columns: o0 and o4 in the first, o1 and o5 in the second.
        compare(screen.board.columnIds(), [["o0", "o4"], ["o1", "o5"], ["o2"], ["o3"]])
        verify(!keys.cursorVisible)
        // The first key only shows the cursor.
        press(Qt.Key_Down)
        verify(keys.cursorVisible)
        compare(keys.cursorId, "o0")
        const moves = [
            [Qt.Key_Down, "o4"], [Qt.Key_Down, "o1"], [Qt.Key_Up, "o4"], [Qt.Key_Right, "o5"],
            [Qt.Key_Right, "o2"], [Qt.Key_Right, "o3"], [Qt.Key_Right, "o3"], [Qt.Key_Left, "o2"],
            [Qt.Key_Down, "o3"], [Qt.Key_Down, "o3"], [Qt.Key_3, "o1"], [Qt.Key_9, "o1"], [Qt.Key_1, "o0"],
        ]
        for (const [key, expected] of moves) {
            press(key)
            compare(keys.cursorId, expected, "after key " + key)
        }
        const card = findChild(screen, "kds-ticket-o0")
        verify(findChild(card.parent, "kds-ticket-cursor").visible)
        compare(keys.numberOf("o4"), 2)
        // Touch is untouched: no ticket was changed by moving.
        compare(fixture.callNames(), [])
    }

    function test_cursor_hides_after_30_seconds_without_keys() {
        const screen = boardWith(tickets(2))
        const keys = screen.keys
        press(Qt.Key_Right)
        fixture.advance(20000)
        press(Qt.Key_Right)
        compare(keys.cursorId, "o1")
        fixture.advance(29999)
        verify(keys.cursorVisible)
        fixture.advance(1)
        tryVerify(() => !keys.cursorVisible)
        // Shown again on the ticket it was on, and that key does nothing more.
        press(Qt.Key_Return)
        verify(keys.cursorVisible)
        compare(keys.cursorId, "o1")
        compare(fixture.callNames(), [])
    }

    function test_enter_runs_the_next_step_data() {
        return [
            { tag: "new: start", opts: { status: "NEW" }, call: "bumpOrder" },
            { tag: "cooking: finish", opts: { status: "IN_PROGRESS" }, call: "bumpOrder" },
            { tag: "ready: leaves the board", opts: { status: "READY" }, call: "bumpOrder", leaves: true },
            { tag: "stopped: acknowledge", opts: { stop: true, status: "IN_PROGRESS" }, call: "acknowledgeStop", leaves: true },
            { tag: "paid and ready: serve", opts: { status: "READY", paid: true }, call: "serveOrder", leaves: true, ready: true },
            { tag: "guest paying: nothing", opts: { status: "IN_PROGRESS", frozen: true }, call: "" },
        ]
    }
    function test_enter_runs_the_next_step(data) {
        const list = tickets(2)
        list[0] = Data.order("o0", 100, [Data.line("l0", { status: data.ready ? "READY" : "PENDING" })],
                             Object.assign({ firedAt: fixture.ago(30) }, data.opts))
        const screen = boardWith(list)
        press(Qt.Key_1)
        compare(screen.keys.cursorId, "o0")
        press(Qt.Key_Space)
        compare(fixture.callNames().length > 0 ? fixture.callNames()[0] : "", data.call)
        if (data.call !== "")
            compare(fixture.callArgs(0)[0], "o0")
        if (data.leaves) {
            // The cursor stays where it was, on the ticket now standing there.
            tryVerify(() => findChild(screen, "kds-ticket-o0") === null)
            compare(screen.keys.cursorId, "o1")
        } else {
            compare(screen.keys.cursorId, "o0")
        }
    }

    function test_enter_in_selection_mode_picks_the_ticket() {
        const screen = boardWith(tickets(3))
        screen.board.enterSelection("o0")
        press(Qt.Key_2)
        press(Qt.Key_Return)
        compare(screen.board.selectedIds, ["o0", "o1"])
        compare(fixture.callNames(), [])
    }

    function test_ticket_picker_by_keys() {
        const screen = boardWith(tickets(2, { status: "IN_PROGRESS" }))
        const picker = screen.picker()
        press(Qt.Key_1)
        press(Qt.Key_M)
        tryVerify(() => picker.opened, 3000)
        // The step after the current status is marked; the current one is skipped.
        const ctl = picker.controller
        compare(ctl.rungs[ctl.keyRung].key, "kds-order-rung-ready")
        press(Qt.Key_Up)
        compare(ctl.rungs[ctl.keyRung].key, "kds-order-rung-newOrder")
        press(Qt.Key_Up)
        compare(ctl.rungs[ctl.keyRung].key, "kds-order-rung-newOrder")
        press(Qt.Key_Down)
        press(Qt.Key_Down)
        compare(ctl.rungs[ctl.keyRung].key, "kds-order-rung-cancelled")
        press(Qt.Key_Up)
        press(Qt.Key_Return)
        tryVerify(() => !picker.visible, 3000)
        tryVerify(() => fixture.callNames().indexOf("recallOrder") >= 0, 3000)
        const args = fixture.callArgs(fixture.callNames().indexOf("recallOrder"))
        compare(args[0], "o0")
        compare(args[2], "ready")
        // Back on the board, the keys reach it again.
        tryVerify(() => screen.activeFocus, 3000)
        press(Qt.Key_Down)
        compare(screen.keys.cursorId, "o1")
    }

    function test_line_picker_and_pad_by_keys() {
        const list = tickets(1)
        list[0].items = [Data.line("l0", { quantity: 3 })]
        const screen = boardWith(list)
        mouseClick(findChild(findChild(screen, "kds-ticket-o0"), "kds-line-l0"))
        const picker = screen.picker()
        tryVerify(() => picker.opened, 3000)
        const ctl = picker.controller
        press(Qt.Key_2)
        compare(ctl.units, 2)
        press(Qt.Key_9)
        compare(ctl.units, 2)
        press(Qt.Key_Right)
        compare(ctl.units, 3)
        press(Qt.Key_Left)
        press(Qt.Key_Left)
        compare(ctl.units, 1)
        press(Qt.Key_Down)
        compare(ctl.rungs[ctl.keyRung].key, "kds-rung-COOKING")
        press(Qt.Key_Enter)
        tryVerify(() => fixture.callNames().indexOf("updateItemStatus") >= 0, 3000)
        const args = fixture.callArgs(fixture.callNames().indexOf("updateItemStatus"))
        compare([args[1], args[2], args[3]], ["l0", "COOKING", "1"])
    }

    function test_escape_closes_the_picker_with_nothing() {
        const screen = boardWith(tickets(1))
        const picker = screen.picker()
        press(Qt.Key_1)
        press(Qt.Key_M)
        tryVerify(() => picker.opened, 3000)
        press(Qt.Key_Escape)
        tryVerify(() => !picker.visible, 3000)
        compare(fixture.callNames(), [])
    }

    function test_home_key_goes_home() {
        const screen = boardWith(tickets(1))
        const spy = createTemporaryObject(spyComponent, testCase, { target: screen, signalName: "homeRequested" })
        press(Qt.Key_Home)
        compare(spy.count, 1)
        compare(fixture.callNames(), [])
    }

    function test_backspace_takes_the_last_bump_back() {
        const screen = boardWith(tickets(2, { status: "IN_PROGRESS" }))
        press(Qt.Key_1)
        press(Qt.Key_Return)
        compare(fixture.callNames(), ["bumpOrder"])
        fixture.answerOrderCall()
        press(Qt.Key_Backspace)
        const names = fixture.callNames()
        compare(names[names.length - 1], "recallOrder")
        compare(fixture.callArgs(names.length - 1), ["o0", "hot", "preparing"])
    }

    function test_cursor_scrolls_into_view() {
        const list = []
        for (let i = 0; i < 24; ++i) {
            const lines = []
            for (let k = 0; k < 6; ++k)
                lines.push(Data.line("l" + i + "-" + k))
            list.push(Data.order("o" + i, 100 + i, lines, { firedAt: fixture.ago(40 - i) }))
        }
        const screen = boardWith(list)
        const flick = findChild(screen, "kds-board-columns")
        compare(flick.contentY, 0)
        press(Qt.Key_Down)
        const column = screen.board.columnIds()[0]
        for (let i = 1; i < column.length; ++i)
            press(Qt.Key_Down)
        const last = column[column.length - 1]
        compare(screen.keys.cursorId, last)
        const bottom = screen.board.yOf(last) + screen.board.heightOf(last)
        verify(flick.contentY > 0)
        verify(bottom <= flick.contentY + flick.height, "the cursor's ticket is in view")
        // Down again goes to the top of the next column, scrolled back up.
        press(Qt.Key_Down)
        const top = screen.board.columnIds()[1][0]
        compare(screen.keys.cursorId, top)
        verify(flick.contentY <= screen.board.yOf(top))

        // Scrolled away by touch, Enter first brings the ticket back into
        // view and changes nothing; the next Enter starts it.
        flick.contentY = flick.contentHeight - flick.height
        verify(screen.keys.ticketsInView().indexOf(top) < 0)
        press(Qt.Key_Return)
        compare(fixture.callNames(), [])
        verify(screen.keys.ticketsInView().indexOf(top) >= 0)
        press(Qt.Key_Return)
        compare(fixture.callNames()[0], "bumpOrder")
        compare(fixture.callArgs(0)[0], top)
    }

    // On a busy board only the cards near the view are built: the cursor
    // walks down a long column, each ticket scrolled into view and its card
    // built and ringed, and Enter runs the step of the ticket under it.
    function test_cursor_on_a_busy_board() {
        fixture.load(Data.feed(fixture.ago(0), tickets(160)))
        const screen = createTemporaryObject(screenComponent, testCase)
        tryVerify(() => findChild(screen, "kds-ticket-o0") !== null)
        tryVerify(() => screen.activeFocus)
        const flick = findChild(screen, "kds-board-columns")
        const column = screen.board.columnIds()[0]
        verify(findChild(screen, "kds-ticket-" + column[column.length - 1]) === null)
        press(Qt.Key_Down)
        for (let i = 1; i < column.length; ++i) {
            press(Qt.Key_Down)
            const id = column[i]
            compare(screen.keys.cursorId, id)
            const card = findChild(screen, "kds-ticket-" + id)
            verify(card !== null, id + " under the cursor is built")
            verify(findChild(card.parent, "kds-ticket-cursor").visible)
            compare(card.parent.opacity, 1)
            verify(screen.board.yOf(id) + screen.board.heightOf(id) <= flick.contentY + flick.height)
        }
        wait(0) // cards let go are deleted
        verify(findChild(screen, "kds-ticket-" + column[0]) === null)
        press(Qt.Key_Return)
        compare(fixture.callNames()[0], "bumpOrder")
        compare(fixture.callArgs(0)[0], column[column.length - 1])
    }

    // A line of a dish: lines of one dish share its product id.
    function dish(id, product, opts) {
        const l = Data.line(id, Object.assign({ name: product }, opts || {}))
        l.productId = "p-" + product
        return l
    }

    function test_all_day_panel() {
        const list = [
            Data.order("o0", 100, [dish("a", "Plov", { quantity: 2 }), dish("b", "Somsa")], { firedAt: fixture.ago(9) }),
            Data.order("o1", 101, [dish("c", "Plov", { status: "COOKING" })], { status: "IN_PROGRESS", firedAt: fixture.ago(8) }),
            Data.order("o2", 102, [dish("d", "Somsa", { routing: "other" })], { firedAt: fixture.ago(7) }),
        ]
        const screen = boardWith(list)
        const wide = screen.board.boardWidth
        verify(findChild(screen, "kds-allday-panel") === null)
        press(Qt.Key_A)
        tryVerify(() => findChild(screen, "kds-allday-panel") !== null)
        // Beside the board, which gets narrower instead of covered.
        tryVerify(() => screen.board.boardWidth < wide)
        const rows = findChild(findChild(screen, "kds-allday-panel"), "kds-allday-list")
        compare(screen.allDay.count, 2)
        tryVerify(() => rows.itemAtIndex(1) !== null)
        const plov = rows.itemAtIndex(0)
        compare([plov.name, plov.waitingText, plov.cookingText], ["Plov", "2", "1"])
        const somsa = rows.itemAtIndex(1)
        compare([somsa.name, somsa.waitingText, somsa.cookingText], ["Somsa", "1", ""])

        // A tap marks the tickets that hold the dish; a second tap clears.
        mouseClick(somsa)
        compare(screen.allDay.highlightedIds, ["o0"])
        mouseClick(plov)
        compare(screen.allDay.highlightedIds, ["o0", "o1"])
        verify(findChild(findChild(screen, "kds-ticket-o1").parent, "kds-ticket-highlight").visible)
        verify(!findChild(findChild(screen, "kds-ticket-o2").parent, "kds-ticket-highlight").visible)

        // A refresh that changes a count keeps the dish's row.
        list[0].items[0].quantity = 4
        list[0].items[0].amount = 4
        fixture.load(Data.feed(fixture.ago(0), list))
        verify(rows.itemAtIndex(0) === plov)
        compare(plov.waitingText, "4")
        // A dish all made leaves, and the marks with it.
        list[0].items[0].itemStatus = "READY"
        list[1].items[0].itemStatus = "READY"
        fixture.load(Data.feed(fixture.ago(0), list))
        compare(screen.allDay.count, 1)
        compare(screen.allDay.highlightedIds, [])

        // The strip's button closes the panel; the key opens it again.
        mouseClick(findChild(screen, "kds-strip-allday"))
        tryVerify(() => findChild(screen, "kds-allday-panel") === null)
        press(Qt.Key_A)
        verify(screen.allDay.open)
    }

    // Keys held down, as a keyboard repeats them for 1.5 s.
    function test_held_key_acts_once_data() {
        return [
            { tag: "Return on a cooking ticket", key: Qt.Key_Return, status: "IN_PROGRESS", calls: ["bumpOrder"] },
            { tag: "Space on a new ticket", key: Qt.Key_Space, status: "NEW", calls: ["bumpOrder"] },
            { tag: "keypad Enter on a ready ticket", key: Qt.Key_Enter, status: "READY", calls: ["bumpOrder"] },
            { tag: "M opens the picker once", key: Qt.Key_M, status: "IN_PROGRESS", calls: [], picker: true },
            // An even number of presses in all: each one toggling would close it again.
            { tag: "A opens the all-day panel once", key: Qt.Key_A, status: "NEW", calls: [], allDay: true, held: 1533 },
            { tag: "a number places the cursor once", key: Qt.Key_2, status: "NEW", calls: [], cursor: "o1" },
            { tag: "Down repeats", key: Qt.Key_Down, status: "NEW", calls: [], cursor: "o3" },
            // X flags a repeat only when it finds the press already queued
            // behind the release: a busy display reads plain presses.
            { tag: "keypad Enter, repeats unflagged", key: Qt.Key_Enter, status: "READY", calls: ["bumpOrder"], unflagged: true },
            { tag: "A, repeats unflagged", key: Qt.Key_A, status: "NEW", calls: [], allDay: true, held: 1533, unflagged: true },
            { tag: "Down, repeats unflagged", key: Qt.Key_Down, status: "NEW", calls: [], cursor: "o3", unflagged: true },
        ]
    }
    function test_held_key_acts_once(data) {
        const list = tickets(4, { status: data.status })
        for (const o of list)
            o.items[0].itemStatus = data.status === "READY" ? "READY" : "PENDING"
        const screen = boardWith(list)
        press(Qt.Key_1)
        compare(screen.keys.cursorId, "o0")
        fixture.holdKey(screen, data.key, data.held || 1500, !data.unflagged)
        compare(fixture.callNames(), data.calls)
        if (data.calls.length > 0)
            compare(fixture.callArgs(0)[0], "o0")
        if (data.picker) {
            tryVerify(() => screen.picker().opened, 3000)
            const ctl = screen.picker().controller
            compare(ctl.rungs[ctl.keyRung].key, "kds-order-rung-ready")
        }
        compare(screen.allDay.open, !!data.allDay)
        if (data.cursor)
            compare(screen.keys.cursorId, data.cursor)
    }

    // A bump bar whose key bounces: a second press 20 to 120 ms after the
    // first, whether the first bump is still out or already answered (a
    // fast server on a quiet line). One bump; a deliberate press bumps again.
    function test_bounce_bumps_once_data() {
        return [
            { tag: "60 ms, bump still out", ms: 60, answered: false },
            { tag: "60 ms, bump answered", ms: 60, answered: true },
            { tag: "20 ms, bump answered", ms: 20, answered: true },
            { tag: "120 ms, bump answered", ms: 120, answered: true },
        ]
    }
    function test_bounce_bumps_once(data) {
        const screen = boardWith(tickets(2, { status: "IN_PROGRESS" }))
        press(Qt.Key_1)
        press(Qt.Key_Return)
        if (data.answered)
            fixture.answerOrderCall()
        bounce(Qt.Key_Return, data.ms)
        compare(fixture.callNames().filter((n) => n !== "listActiveOrders"), ["bumpOrder"])
        if (!data.answered) {
            // A slow answer while the polls go on: still one.
            fixture.advance(12000)
            press(Qt.Key_Space)
            compare(fixture.callNames().filter((n) => n === "bumpOrder").length, 1)
            fixture.answerOrderCall()
        }
        press(Qt.Key_Return)
        compare(fixture.callNames().filter((n) => n === "bumpOrder").length, 2)
        compare(fixture.callArgs(fixture.callNames().lastIndexOf("bumpOrder"))[0], "o0")
    }

    // Only the same key bounces: another bump key right after the answer is
    // a second press (two fingers, or an automated run), and bumps again.
    function test_another_key_right_after_is_no_bounce() {
        const screen = boardWith(tickets(2, { status: "IN_PROGRESS" }))
        press(Qt.Key_1)
        press(Qt.Key_Return)
        fixture.answerOrderCall()
        bounce(Qt.Key_Space, 60)
        compare(fixture.callNames().filter((n) => n === "bumpOrder").length, 2)
    }

    // The first press only shows the cursor; its bounce must not bump the
    // ticket the cursor just landed on. M bounces too: the picker opens once.
    function test_bounce_of_a_waking_press_changes_nothing_data() {
        return [
            { tag: "Enter", key: Qt.Key_Return },
            { tag: "M", key: Qt.Key_M },
        ]
    }
    function test_bounce_of_a_waking_press_changes_nothing(data) {
        const screen = boardWith(tickets(2, { status: "IN_PROGRESS" }))
        press(data.key)
        verify(screen.keys.cursorVisible)
        bounce(data.key, 60)
        compare(fixture.callNames(), [])
        verify(!screen.picker().opened)
    }

    // Enter held in the ticket picker chooses once; what the keyboard repeats
    // after the picker closed falls on the board and bumps nothing.
    function test_held_enter_in_the_picker_chooses_once() {
        const screen = boardWith(tickets(2, { status: "IN_PROGRESS" }))
        const picker = screen.picker()
        press(Qt.Key_1)
        press(Qt.Key_M)
        tryVerify(() => picker.opened, 3000)
        fixture.holdKey(screen, Qt.Key_Return, 1500)
        tryVerify(() => !picker.visible, 3000)
        compare(fixture.callNames().filter((n) => n !== "listActiveOrders"), ["recallOrder"])
        compare(fixture.callArgs(fixture.callNames().indexOf("recallOrder"))[2], "ready")
    }

    // The keys reach the board: they show and move the cursor and open the
    // ticket picker, which Escape closes.
    function verifyKeysReachTheBoard(screen, first, second) {
        tryVerify(() => screen.activeFocus, 3000, "the board did not take the keys back")
        press(Qt.Key_Down)
        verify(screen.keys.cursorVisible)
        press(Qt.Key_2)
        compare(screen.keys.cursorId, second)
        press(Qt.Key_Up)
        compare(screen.keys.cursorId, first)
        press(Qt.Key_M)
        tryVerify(() => screen.picker().opened, 3000)
        compare(screen.picker().controller.orderId, first)
        press(Qt.Key_Escape)
        tryVerify(() => !screen.picker().visible, 3000)
        tryVerify(() => screen.activeFocus, 3000)
    }

    function stoppedTicket(id, number, cancellations) {
        return Data.order(id, number, [Data.line("s" + id)],
                          { firedAt: fixture.ago(40), stop: true, status: "IN_PROGRESS", cancellations: cancellations || [] })
    }

    function cancellation(id) {
        return { id: id, productName: "Dish", amount: 1, createdAt: fixture.ago(1) }
    }

    function test_keys_after_a_tap_on_a_card_button_data() {
        return [
            { tag: "ACKNOWLEDGE clicked", by: "mouse", button: "kds-ticket-action", call: "acknowledgeStop" },
            { tag: "ACKNOWLEDGE tapped", by: "touch", button: "kds-ticket-action", call: "acknowledgeStop" },
            // A person's click: the events of the press are all through
            // before the button comes up.
            { tag: "ACKNOWLEDGE clicked slowly", by: "slow mouse", button: "kds-ticket-action", call: "acknowledgeStop" },
            { tag: "ACKNOWLEDGE tapped slowly", by: "slow touch", button: "kds-ticket-action", call: "acknowledgeStop" },
            { tag: "Got it clicked", by: "mouse", button: "kds-cancelled-ack", call: "acknowledgeCancellation", stays: true },
            { tag: "Got it tapped", by: "touch", button: "kds-cancelled-ack", call: "acknowledgeCancellation", stays: true },
        ]
    }
    function test_keys_after_a_tap_on_a_card_button(data) {
        const list = tickets(3)
        list[0] = stoppedTicket("o0", 100, data.stays ? [cancellation("c1"), cancellation("c2")] : [])
        const screen = boardOverHome(list)
        const button = findChild(findChild(screen, "kds-ticket-o0"), data.button)
        verify(button && button.visible)
        if (data.by === "touch") {
            Touch.tap(testCase, button)
        } else if (data.by === "slow touch") {
            const finger = touchEvent(button)
            finger.press(0, button).commit()
            fixture.settle()
            finger.release(0, button).commit()
        } else if (data.by === "slow mouse") {
            mousePress(button)
            fixture.settle()
            mouseRelease(button)
        } else {
            mouseClick(button)
        }
        fixture.settle()
        compare(fixture.callNames(), [data.call])
        if (data.stays)
            verifyKeysReachTheBoard(screen, "o0", "o1")
        else
            verifyKeysReachTheBoard(screen, "o1", "o2")
        // Space is the board's bump, never a second click of the button.
        press(Qt.Key_2)
        press(Qt.Key_Space)
        compare(fixture.callNames().filter((n) => n === data.call).length, 1)
        compare(fixture.callNames()[fixture.callNames().length - 1], "bumpOrder")
    }

    function test_keys_after_other_taps_and_dialogs_data() {
        return [
            { tag: "sections switched by touch", run: (screen) => {
                Touch.tap(testCase, findChild(screen, "kds-nav-items"))
                compare(screen.board.section, "items")
                Touch.tap(testCase, findChild(screen, "kds-nav-orders"))
                tryVerify(() => findChild(screen, "kds-ticket-o1") !== null)
            } },
            { tag: "sections switched by mouse", run: (screen) => {
                mouseClick(findChild(screen, "kds-nav-items"))
                mouseClick(findChild(screen, "kds-nav-orders"))
                tryVerify(() => findChild(screen, "kds-ticket-o1") !== null)
            } },
            { tag: "the cancel confirmation answered no", run: (screen) => {
                findChild(screen, "kds-ticket-o0").ticket.menuSelected("cancel")
                const dialog = findChild(screen, "kds-cancel-confirm")
                tryVerify(() => dialog.opened)
                Touch.tap(testCase, findChild(dialog.footer, "kds-cancel-confirm-no"))
                tryVerify(() => !dialog.visible)
            } },
            { tag: "the line picker cancelled by touch", run: (screen) => {
                Touch.tap(testCase, findChild(findChild(screen, "kds-ticket-o0"), "kds-line-l0"))
                tryVerify(() => screen.picker().opened, 3000)
                const cancel = findChild(screen.picker().contentItem, "kds-picker-cancel")
                tryVerify(() => cancel.width > 0)
                Touch.tap(testCase, cancel)
                tryVerify(() => !screen.picker().visible, 3000)
            } },
            { tag: "the settings dialog cancelled by touch", run: (screen) => {
                Touch.tap(testCase, findChild(screen, "kds-nav-settings"))
                // Built on its first opening.
                tryVerify(() => testCase.home.settingsDialog !== null, 5000)
                const settings = testCase.home.settingsDialog
                tryVerify(() => settings.opened, 5000)
                const cancel = findChild(settings.contentItem, "kds-settings-cancel")
                tryVerify(() => cancel.width > 0 && cancel.height > 0)
                Touch.tap(testCase, cancel)
                tryVerify(() => !settings.visible, 5000)
            } },
            { tag: "selection entered and left", run: (screen) => {
                mousePress(findChild(findChild(screen, "kds-ticket-o0"), "kds-line-l0"))
                tryVerify(() => screen.board.selectionActive, 3000)
                mouseRelease(findChild(findChild(screen, "kds-ticket-o0"), "kds-line-l0"))
                tryVerify(() => findChild(screen, "kds-select-exit") !== null)
                mouseClick(findChild(screen, "kds-select-exit"))
                verify(!screen.board.selectionActive)
            } },
        ]
    }
    function test_keys_after_other_taps_and_dialogs(data) {
        const screen = boardOverHome(tickets(3))
        data.run(screen)
        verifyKeysReachTheBoard(screen, "o0", "o1")
        compare(fixture.callNames(), [])
    }
}
