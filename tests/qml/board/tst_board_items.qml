import QtQuick
import QtTest
import Kds
import "BoardData.js" as Data

// The line feed of the board's items section: view keys, taps that move a
// line one step, busy and other-station lines that ignore taps, the long
// press that opens the line picker, and the ticket column by width.
TestCase {
    id: testCase
    name: "BoardItems"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: itemsComponent
        KdsItemsView { width: testCase.width; height: testCase.height }
    }
    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: screenComponent
        KdsBoardScreen { width: testCase.width; height: testCase.height }
    }

    function init() {
        fixture.reset()
    }

    // One ticket with a line in every status and one of another station.
    function kitchen() {
        const fired = fixture.ago(6)
        return [Data.order("o1", 57, [
                    Data.line("w", { status: "PENDING", firedAt: fired }),
                    Data.line("c", { status: "COOKING", firedAt: fired }),
                    Data.line("r", { status: "READY", firedAt: fired }),
                    Data.line("f", { routing: "other", firedAt: fired })
                ], { firedAt: fired, placeName: "Hall 2" })]
    }

    function feedView() {
        fixture.load(Data.feed(fixture.ago(0), kitchen()))
        const view = createTemporaryObject(itemsComponent, testCase)
        tryVerify(() => row(view, "f") !== null)
        return view
    }

    function row(view, lineId) {
        return findChild(view, "kds-line-row-" + lineId)
    }

    function test_keys_and_row_layout() {
        const view = feedView()
        for (const id of ["w", "c", "r", "f"]) {
            verify(row(view, id), id)
            verify(findChild(view, "kds-line-qty-" + id), id)
            verify(findChild(view, "kds-line-name-" + id), id)
            verify(row(view, id).height >= 34, id)
        }
        // A line of another station runs no timer and is dimmed.
        verify(findChild(view, "kds-line-clock-w").visible)
        verify(!findChild(view, "kds-line-clock-f").visible)
        compare(findChild(view, "kds-line-clock-w").text, "14:00")
        fuzzyCompare(row(view, "f").opacity, 0.55, 0.001)
        compare(findChild(view, "kds-line-ticket-w").text, "Hall 2 · #57")
        compare(findChild(view, "kds-line-qty-w").color, Qt.color("#2563EB"))
        compare(findChild(view, "kds-line-qty-r").color, Qt.color("#16A34A"))
        compare(findChild(view, "kds-line-name-w").text, "Dish w")
    }

    function test_tap_data() {
        return [
            { tag: "waiting", line: "w", sent: "COOKING" },
            { tag: "cooking", line: "c", sent: "READY" },
            { tag: "ready", line: "r", sent: "" },
            { tag: "other station", line: "f", sent: "" },
        ]
    }
    function test_tap(data) {
        const view = feedView()
        mouseClick(row(view, data.line))
        if (data.sent === "") {
            compare(fixture.callNames(), [])
            return
        }
        compare(fixture.callNames(), ["updateItemStatus"])
        compare(fixture.callArgs(0).slice(0, 4), ["o1", data.line, data.sent, "-"])
    }

    function test_second_tap_while_busy_is_ignored() {
        const view = feedView()
        mouseClick(row(view, "w"))
        compare(fixture.callNames(), ["updateItemStatus"])
        tryCompare(row(view, "w"), "opacity", 0.45)
        mouseClick(row(view, "w"))
        compare(fixture.callNames(), ["updateItemStatus"])
        // Nor does a long press open anything for it.
        const spy = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "openRequested" })
        view.controller.longPress("o1/w")
        compare(spy.count, 0)
        view.controller.longPress("o1/c")
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "o1")
        compare(spy.signalArguments[0][1], "c")
    }

    function test_failed_first_load_offers_retry() {
        const view = createTemporaryObject(itemsComponent, testCase)
        compare(view.controller.body, "connecting")
        verify(findChild(view, "kds-items-connecting").visible)
        fixture.failRefresh("connection refused")
        compare(view.controller.body, "failed")
        const retry = findChild(view, "kds-items-retry")
        verify(retry.visible)
        mouseClick(retry)
        compare(fixture.callNames(), ["listActiveOrders", "listActiveOrders"])
        compare(view.controller.body, "connecting")
        fixture.load(Data.feed(fixture.ago(0), []))
        compare(view.controller.body, "empty")
        verify(findChild(view, "kds-items-empty").visible)
    }

    // The tap-and-hold time is the platform's own: wait for the picker, not a clock.
    function test_long_press_opens_the_line_picker() {
        fixture.load(Data.feed(fixture.ago(0), kitchen()))
        const screen = createTemporaryObject(screenComponent, testCase)
        mouseClick(findChild(screen, "kds-nav-items"))
        tryVerify(() => findChild(screen, "kds-line-row-c") !== null)
        const target = findChild(screen, "kds-line-row-c")
        const picker = screen.picker()
        mousePress(target)
        tryVerify(() => picker.opened, 3000)
        mouseRelease(target)
        compare(picker.controller.productId, "p-c")
        // Holding is not a tap: nothing was sent.
        compare(fixture.callNames(), [])
        const ready = findChild(picker.contentItem, "kds-rung-READY")
        tryVerify(() => ready.width > 0 && ready.height > 0, 2000)
        mouseClick(ready)
        tryVerify(() => !picker.visible, 3000)
        compare(fixture.callNames(), ["updateItemStatus"])
        compare(fixture.callArgs(0).slice(0, 3), ["o1", "c", "READY"])
    }

    // Rows are reused as the list scrolls: a row that comes back into view
    // shows its own line, not the one its item showed before.
    function test_scrolled_rows_show_their_own_lines() {
        const lines = []
        for (let i = 0; i < 80; ++i)
            lines.push(Data.line("n" + i, { name: "Dish n" + i, quantity: 1 + i % 3, firedAt: fixture.ago(30, 80 - i) }))
        fixture.load(Data.feed(fixture.ago(0), [Data.order("o9", 90, lines, { firedAt: fixture.ago(30) })]))
        const view = createTemporaryObject(itemsComponent, testCase)
        const list = findChild(view, "kds-items-list")
        tryVerify(() => list.count === 80)
        for (const at of [ListView.End, ListView.Beginning, ListView.End]) {
            at === ListView.End ? list.positionViewAtEnd() : list.positionViewAtBeginning()
            waitForRendering(list)
            const id = at === ListView.End ? "n79" : "n0"
            const shown = shownChild(list, "kds-line-name-" + id)
            verify(shown, id)
            compare(shown.text, "Dish " + id)
            compare(shownChild(list, "kds-line-qty-" + id).children[0].text, id === "n79" ? "2×" : "1×")
        }
    }

    // A reused row waiting in the pool keeps its last key while hidden.
    function shownChild(parent, key) {
        const rows = parent.contentItem.children
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].visible && rows[i].objectName.startsWith("kds-line-row-")) {
                const found = findChild(rows[i], key)
                if (found)
                    return found
            }
        }
        return null
    }

    function test_ticket_column_by_width_data() {
        return [
            { tag: "400", width: 400, column: 120 },
            { tag: "1000", width: 1000, column: 220 },
            { tag: "2000", width: 2000, column: 260 },
        ]
    }
    function test_ticket_column_by_width(data) {
        const view = feedView()
        view.width = data.width
        fuzzyCompare(findChild(view, "kds-line-ticket-w").width, data.column, 0.001)
        // The ticket sits at the right edge; the timer just left of it.
        const ticket = findChild(view, "kds-line-ticket-w")
        const clock = findChild(view, "kds-line-clock-w")
        verify(ticket.x + ticket.width <= data.width)
        verify(clock.x + clock.width <= ticket.x)
        verify(findChild(view, "kds-line-name-w").x + findChild(view, "kds-line-name-w").width <= clock.x)
    }
}
