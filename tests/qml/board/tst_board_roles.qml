import QtQuick
import QtQuick.Controls
import QtTest
import Kds
import "BoardData.js" as Data
import "../support/Touch.js" as Touch

// The two extra screen roles: the expo board (station tags and progress, the
// all-ready frame and mark, all-ready tickets first, no line taps, the hand
// over with its question) and the guests' board (two columns of numbers,
// nothing that acts, the corner that asks for a PIN).
TestCase {
    id: testCase
    name: "BoardRoles"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: boardComponent
        KdsBoardScreen { width: testCase.width; height: testCase.height }
    }
    Component {
        id: customerComponent
        KdsCustomerBoard { width: testCase.width; height: testCase.height }
    }

    function init() {
        fixture.reset()
    }

    // o1 cooking at the cold station, o2 all ready, o3 new: in firing order.
    function kitchen() {
        return [
            Data.order("o1", 101, [Data.line("a", { status: "READY" }),
                                   Object.assign(Data.line("b", { status: "COOKING" }), { kdsGroupIds: ["cold"] })],
                       { firedAt: fixture.ago(9), status: "IN_PROGRESS" }),
            Data.order("o2", 102, [Data.line("c", { status: "READY" })], { firedAt: fixture.ago(8), status: "IN_PROGRESS" }),
            Data.order("o3", 103, [Data.line("d")], { firedAt: fixture.ago(7) }),
        ]
    }

    function expoBoard() {
        verify(fixture.setScreenRole("expo"))
        fixture.load(Data.feed(fixture.ago(0), kitchen()))
        const screen = createTemporaryObject(boardComponent, testCase, { expo: true })
        tryVerify(() => findChild(screen, "kds-ticket-o3") !== null)
        return screen
    }

    function test_expo_view_keys() {
        const screen = expoBoard()
        const ready = findChild(screen, "kds-ticket-o2")
        const cooking = findChild(screen, "kds-ticket-o1")
        // The all-ready ticket: frame and mark, not only a colour.
        verify(findChild(ready, "kds-expo-ready-frame").visible)
        verify(findChild(ready, "kds-expo-ready-mark").visible)
        verify(!findChild(cooking, "kds-expo-ready-frame").visible)
        verify(!findChild(cooking, "kds-expo-ready-mark").visible)
        // Progress per station, and a station tag on every line.
        verify(findChild(cooking, "kds-expo-progress") !== null)
        verify(findChild(cooking, "kds-expo-station-hot") !== null)
        verify(findChild(cooking, "kds-expo-station-cold") !== null)
        verify(findChild(findChild(cooking, "kds-line-b"), "kds-expo-station-tag") !== null)
        compare(screen.expoBoard.tickets["o1"].progressText, "hot 1/1 · cold 0/1")
        // The card statuses carry their marks on the expo.
        verify(cooking.statusMarks)
    }

    function test_expo_puts_all_ready_first() {
        const screen = expoBoard()
        compare(screen.board.columnIds()[0][0], "o2")
    }

    function test_expo_line_tap_does_nothing() {
        const screen = expoBoard()
        Touch.tap(testCase, findChild(findChild(screen, "kds-ticket-o1"), "kds-line-b"))
        wait(0)
        verify(!screen.picker().opened)
        compare(fixture.callNames(), [])
    }

    function test_expo_hands_over_a_ready_ticket() {
        const screen = expoBoard()
        Touch.tap(testCase, findChild(findChild(screen, "kds-ticket-o2"), "kds-ticket-band"))
        compare(fixture.callNames(), ["serveOrder"])
        compare(fixture.callArgs(0), ["o2"])
        tryVerify(() => findChild(screen, "kds-ticket-o2") === null)
        verify(!screen.picker().opened)
    }

    function test_expo_asks_before_an_unready_ticket_data() {
        return [
            { tag: "hand over", accept: true, calls: ["serveOrder"] },
            { tag: "wait", accept: false, calls: [] },
        ]
    }
    function test_expo_asks_before_an_unready_ticket(data) {
        const screen = expoBoard()
        Touch.tap(testCase, findChild(findChild(screen, "kds-ticket-o1"), "kds-ticket-band"))
        const dialog = screen.handOverDialog
        tryVerify(() => dialog.opened)
        verify(dialog.message.indexOf("cold") >= 0)
        compare(fixture.callNames(), [])
        const button = findChild(dialog.footer, data.accept ? "kdsConfirmAccept" : "kdsConfirmCancel")
        Touch.tap(testCase, button)
        tryVerify(() => !dialog.visible)
        compare(fixture.callNames(), data.calls)
    }

    function test_expo_bump_key_hands_over() {
        const screen = expoBoard()
        screen.forceActiveFocus()
        // The first press shows the cursor on the first ticket, the next acts.
        keyClick(Qt.Key_Return)
        compare(screen.keys.cursorId, "o2")
        // Past the bump bar's bounce window.
        fixture.advance(200)
        keyClick(Qt.Key_Return)
        compare(fixture.callNames(), ["serveOrder"])
    }

    // A bump key held down, with X's unflagged repeats or a bouncing
    // contact, hands over one ticket: the next, still cooking, is not asked
    // about, and nothing more reaches the server.
    function test_expo_held_or_bouncing_bump_hands_over_once_data() {
        return [
            { tag: "held, flagged", flagged: true },
            { tag: "held, unflagged repeats", flagged: false },
        ]
    }
    function test_expo_held_or_bouncing_bump_hands_over_once(data) {
        const screen = expoBoard()
        screen.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(screen.keys.cursorId, "o2")
        fixture.advance(200)
        fixture.holdKey(screen, Qt.Key_Return, 1500, data.flagged)
        compare(fixture.callNames().filter((n) => n !== "listActiveOrders"), ["serveOrder"])
        verify(!screen.handOverDialog.visible)
        // A bounce of the contact right after a press is no second press.
        fixture.advance(1000)
        keyClick(Qt.Key_Return)
        tryVerify(() => screen.handOverDialog.opened)
        fixture.advance(50)
        keyClick(Qt.Key_Return)
        compare(fixture.callNames().filter((n) => n !== "listActiveOrders"), ["serveOrder"])
    }

    function test_kitchen_shows_no_expo_parts() {
        fixture.load(Data.feed(fixture.ago(0), kitchen()))
        const screen = createTemporaryObject(boardComponent, testCase)
        tryVerify(() => findChild(screen, "kds-ticket-o3") !== null)
        compare(findChild(screen, "kds-expo-progress"), null)
        compare(findChild(screen, "kds-expo-station-tag"), null)
        compare(screen.board.columnIds()[0][0], "o1")
    }

    function customerBoard() {
        verify(fixture.setScreenRole("customer"))
        fixture.load(Data.feed(fixture.ago(0), kitchen()))
        const board = createTemporaryObject(customerComponent, testCase)
        tryVerify(() => findChild(board, "kds-customer-ready-102") !== null)
        return board
    }

    function test_customer_view_keys() {
        const board = customerBoard()
        verify(findChild(board, "kds-customer-column-preparing") !== null)
        verify(findChild(board, "kds-customer-column-ready") !== null)
        compare(findChild(board, "kds-customer-title-ready").text, L10n.current.tr("kds_customer_ready"))
        verify(findChild(board, "kds-customer-preparing-101") !== null)
        verify(findChild(board, "kds-customer-preparing-103") !== null)
        // Readiness is a tick as well as a colour.
        verify(findChild(board, "kds-customer-ready-102").children[0].text.indexOf("✓") === 0)
        // Nothing of the cook's board.
        compare(findChild(board, "kds-ticket-o1"), null)
        compare(findChild(board, "kds-line-a"), null)
        // Large enough to read from across the room.
        verify(board.numberSize >= 56)
    }

    function test_customer_number_moves_to_ready() {
        const board = customerBoard()
        const list = kitchen()
        list[0].items[1].itemStatus = "READY"
        fixture.load(Data.feed(fixture.ago(0), list))
        tryVerify(() => findChild(board, "kds-customer-ready-101") !== null)
        compare(findChild(board, "kds-customer-preparing-101"), null)
        compare(board.controller.highlightedId, "o1")
        fixture.advance(8000)
        compare(board.controller.highlightedId, "")
        // Served: gone.
        fixture.load(Data.feed(fixture.ago(0), list.slice(1)))
        tryVerify(() => findChild(board, "kds-customer-ready-101") === null)
    }

    function test_customer_taps_do_nothing() {
        const board = customerBoard()
        Touch.tap(testCase, findChild(board, "kds-customer-ready-102"))
        Touch.tap(testCase, findChild(board, "kds-customer-preparing-101"))
        compare(fixture.callNames(), [])
        verify(!board.pinPad.opened)
        compare(board.settingsDialog, null)
    }

    // A cook's PIN accepted: the pad closes and the settings open; closing
    // them leaves the guests' board as it was.
    function test_customer_unlocked_opens_the_settings() {
        const board = customerBoard()
        board.pinPad.open()
        tryVerify(() => board.pinPad.opened)
        board.controller.unlocked()
        tryVerify(() => board.settingsDialog !== null && board.settingsDialog.opened)
        verify(!board.pinPad.visible)
        board.settingsDialog.controller.cancel()
        tryVerify(() => board.settingsDialog === null)
        verify(findChild(board, "kds-customer-ready-102") !== null)
    }

    function test_customer_corner_asks_for_a_pin_data() {
        return [ { tag: "tl" }, { tag: "tr" }, { tag: "bl" }, { tag: "br" } ]
    }
    function test_customer_corner_asks_for_a_pin(data) {
        const board = customerBoard()
        const corner = findChild(board, "kds-customer-corner-" + data.tag)
        compare(corner.pressAndHoldInterval, 3000)
        // A short tap on the corner is nothing.
        Touch.tap(testCase, corner)
        verify(!board.pinPad.opened)
        // The hold itself runs on the real clock; its outcome is what counts here.
        corner.pressAndHold(null)
        tryVerify(() => board.pinPad.opened)
        verify(findChild(board.pinPad.contentItem, "kds-customer-pin-key-1") !== null)
        compare(board.settingsDialog, null)
    }
}
