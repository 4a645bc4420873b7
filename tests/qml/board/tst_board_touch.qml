import QtQuick
import QtTest
import Kds
import "BoardData.js" as Data
import "../support/Touch.js" as Touch

// The board driven with fingers, as on the kitchen's touch screen: a tap
// acts once, a long press starts selection, a flick scrolls and taps
// nothing, a second finger landing meanwhile (a sleeve, a palm) neither acts
// twice nor turns a long press into a tap, and a quick double tap on a line
// sends one change while the first is still out.
TestCase {
    id: testCase
    name: "BoardTouch"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        KdsBoardScreen { width: testCase.width; height: testCase.height }
    }
    Component { id: spyComponent; SignalSpy {} }

    function init() {
        fixture.reset()
    }

    // n tickets of `lines` lines each, earliest first.
    function tickets(n, lines, opts) {
        const list = []
        for (let i = 0; i < n; ++i) {
            const items = []
            for (let k = 0; k < (lines || 1); ++k)
                items.push(Data.line("l" + i + "-" + k))
            list.push(Data.order("o" + i, 100 + i, items, Object.assign({ firedAt: fixture.ago(30 - i) }, opts || {})))
        }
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
        return screen
    }

    function line(screen, orderId, lineId) {
        return findChild(findChild(screen, "kds-ticket-" + orderId), "kds-line-" + lineId)
    }

    // The picker lays its rows out on the frame after it opens.
    function laidOut(item) {
        verify(item)
        tryVerify(() => item.width > 0 && item.height > 0, 2000, item.objectName + " is not laid out")
        return item
    }

    function openings(screen) {
        return createTemporaryObject(spyComponent, testCase, { target: screen.picker(), signalName: "aboutToShow" })
    }

    function test_line_tap_and_the_picker_by_touch() {
        const list = tickets(2)
        list[0].items = [Data.line("l0-0", { quantity: 3 })]
        const screen = boardWith(list)
        const opened = openings(screen)
        const picker = screen.picker()
        Touch.tap(testCase, line(screen, "o0", "l0-0"))
        tryVerify(() => picker.opened, 3000)
        compare(opened.count, 1)
        compare(picker.controller.itemId, "l0-0")
        compare(fixture.callNames(), [])

        // The pad and the stepper take a tap each; a rung closes with the choice.
        Touch.tap(testCase, laidOut(findChild(picker.contentItem, "kds-qty-2")))
        compare(picker.controller.units, 2)
        Touch.tap(testCase, laidOut(findChild(picker.contentItem, "kds-qty-up")))
        compare(picker.controller.units, 3)
        Touch.tap(testCase, laidOut(findChild(picker.contentItem, "kds-qty-down")))
        compare(picker.controller.units, 2)
        Touch.tap(testCase, laidOut(findChild(picker.contentItem, "kds-rung-READY")))
        tryVerify(() => !picker.visible, 3000)
        compare(fixture.callNames(), ["updateItemStatus"])
        compare(fixture.callArgs(0).slice(0, 4), ["o0", "l0-0", "READY", "2"])
        compare(opened.count, 1)

        // Cancel by touch chooses nothing.
        Touch.tap(testCase, line(screen, "o1", "l1-0"))
        tryVerify(() => picker.opened, 3000)
        Touch.tap(testCase, laidOut(findChild(picker.contentItem, "kds-picker-cancel")))
        tryVerify(() => !picker.visible, 3000)
        compare(fixture.callNames(), ["updateItemStatus"])
    }

    function test_second_finger_in_the_picker() {
        const list = tickets(1)
        list[0].items = [Data.line("l0-0", { quantity: 3 })]
        const screen = boardWith(list)
        const picker = screen.picker()
        Touch.tap(testCase, line(screen, "o0", "l0-0"))
        tryVerify(() => picker.opened, 3000)
        const find = (key) => laidOut(findChild(picker.contentItem, key))
        // A palm on the cell beside: the finger's count is taken.
        Touch.withSecondFinger(testCase, find("kds-qty-2"), find("kds-qty-3"), 0, null)
        compare(picker.controller.units, 2)
        // A palm on Cancel while the finger chooses Ready: Ready, once.
        Touch.withSecondFinger(testCase, find("kds-rung-READY"), find("kds-picker-cancel"), 0, null)
        tryVerify(() => !picker.visible, 3000)
        compare(fixture.callNames(), ["updateItemStatus"])
        compare(fixture.callArgs(0).slice(1, 4), ["l0-0", "READY", "2"])
    }

    function test_header_tap_and_the_ticket_picker_by_touch() {
        const screen = boardWith(tickets(1))
        const picker = screen.picker()
        Touch.tap(testCase, findChild(findChild(screen, "kds-ticket-o0"), "kds-ticket-band"))
        tryVerify(() => picker.opened, 3000)
        // The current status is inert under a finger too.
        Touch.tap(testCase, laidOut(findChild(picker.contentItem, "kds-order-rung-newOrder")))
        verify(picker.opened)
        Touch.tap(testCase, laidOut(findChild(picker.contentItem, "kds-order-rung-cooking")))
        tryVerify(() => !picker.visible, 3000)
        compare(fixture.callNames(), ["recallOrder"])
        compare(fixture.callArgs(0)[2], "preparing")
    }

    // Each row's finger lands on a line of its own: a tap on the spot the
    // row before tapped a moment ago would come as a double click.
    function test_second_finger_during_a_tap_data() {
        return [
            { tag: "on another ticket's line", cook: "0", other: (s) => line(s, "o1", "l1-0"), move: 0 },
            { tag: "on another ticket's band", cook: "2", other: (s) => findChild(findChild(s, "kds-ticket-o3"), "kds-ticket-band"), move: 0 },
            { tag: "a palm dragged over the board", cook: "5", other: (s) => line(s, "o4", "l4-0"), move: 60 },
        ]
    }
    function test_second_finger_during_a_tap(data) {
        const screen = boardWith(tickets(8))
        const picker = screen.picker()
        const opened = openings(screen)
        Touch.withSecondFinger(testCase, line(screen, "o" + data.cook, "l" + data.cook + "-0"), data.other(screen), data.move, null)
        tryVerify(() => picker.opened, 3000)
        // The cook's line, once; the palm opened nothing of its own.
        compare(picker.controller.itemId, "l" + data.cook + "-0")
        compare(picker.controller.linePicker, true)
        compare(opened.count, 1)
        verify(!screen.board.selectionActive)
        compare(fixture.callNames(), [])
    }

    function test_long_press_starts_selection_data() {
        return [
            { tag: "one finger", cook: "0" },
            { tag: "a second finger lands meanwhile", cook: "2", other: (s) => line(s, "o1", "l1-0"), move: 0 },
            { tag: "a palm drags meanwhile", cook: "6", other: (s) => line(s, "o5", "l5-0"), move: 60 },
        ]
    }
    function test_long_press_starts_selection(data) {
        const screen = boardWith(tickets(8))
        const opened = openings(screen)
        const target = line(screen, "o" + data.cook, "l" + data.cook + "-0")
        const held = data.other
            ? Touch.withSecondFinger(testCase, target, data.other(screen), data.move, () => screen.board.selectionActive)
            : Touch.hold(testCase, target, () => screen.board.selectionActive)
        verify(held, "the long press never started selection")
        // Lifting the finger is no tap: the ticket stays picked, nothing opened.
        compare(screen.board.selectedIds, ["o" + data.cook])
        compare(opened.count, 0)
        // In selection a tap toggles a ticket.
        Touch.tap(testCase, line(screen, "o7", "l7-0"))
        compare(screen.board.selectedIds, ["o" + data.cook, "o7"])
        compare(fixture.callNames(), [])
    }

    function test_flick_scrolls_and_taps_nothing() {
        const screen = boardWith(tickets(40, 4))
        const columns = findChild(screen, "kds-board-columns")
        tryVerify(() => columns.contentHeight > 2 * columns.height)
        const opened = openings(screen)
        Touch.flick(testCase, line(screen, "o4", "l4-1"), -300)
        tryVerify(() => !columns.moving && columns.contentY > 0, 5000)
        const scrolled = columns.contentY
        // Back down, from wherever the cards now stand under the finger.
        Touch.flick(testCase, columns, 200)
        tryVerify(() => !columns.moving && columns.contentY < scrolled, 5000)
        compare(opened.count, 0)
        verify(!screen.board.selectionActive)
        compare(fixture.callNames(), [])
    }

    function test_double_tap_on_a_feed_line_sends_one_change() {
        const screen = boardWith(tickets(2))
        Touch.tap(testCase, findChild(screen, "kds-nav-items"))
        compare(screen.board.section, "items")
        const row = (id) => findChild(screen, "kds-line-row-" + id)
        tryVerify(() => row("l1-0") !== null)
        const sent = () => fixture.callNames().filter((n) => n === "updateItemStatus").length
        Touch.doubleTap(testCase, row("l0-0"))
        compare(sent(), 1)
        compare(fixture.callArgs(0).slice(1, 3), ["l0-0", "COOKING"])
        // A third tap while it is still out, too.
        Touch.tap(testCase, row("l0-0"))
        compare(sent(), 1)
        // The server took it: a quick tap on the spot (a double click to the
        // toolkit) is the next step, and a palm landing on another line
        // meanwhile changes nothing.
        fixture.answerLineCall("COOKING")
        fixture.dropPendingRefresh()
        tryCompare(row("l0-0"), "opacity", 1)
        Touch.withSecondFinger(testCase, row("l0-0"), row("l1-0"), 0, null)
        compare(sent(), 2)
        const last = fixture.callNames().lastIndexOf("updateItemStatus")
        compare(fixture.callArgs(last).slice(1, 3), ["l0-0", "READY"])
    }

    function test_double_tap_on_the_footer_sends_once() {
        const list = tickets(2)
        list[0] = Data.order("o0", 100, [Data.line("l0-0")],
                             { firedAt: fixture.ago(30), stop: true, status: "IN_PROGRESS",
                               cancellations: [{ id: "c1", productName: "Dish", amount: 1, createdAt: fixture.ago(1) }] })
        const screen = boardWith(list)
        const action = findChild(findChild(screen, "kds-ticket-o0"), "kds-ticket-action")
        verify(action && action.visible)
        Touch.doubleTap(testCase, action)
        // Its cancellation goes first while the ticket stays: the second tap sends nothing.
        compare(fixture.callNames(), ["acknowledgeCancellation"])
    }
}
