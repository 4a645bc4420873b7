import QtQuick
import QtTest
import Kds
import "BoardData.js" as Data

// Status not by colour alone: the marks each status draws in its quantity
// box (card and line feed) and a late ticket's header mark, shown only when
// asked for; and the colour-blind safe palette taking over the boxes and
// the bands through the theme.
TestCase {
    id: testCase
    name: "BoardMarks"
    width: 900
    height: 700
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        OrderCard { width: 380 }
    }
    Component {
        id: boardComponent
        KdsBoardScreen { width: testCase.width; height: testCase.height }
    }
    Component {
        id: itemsComponent
        KdsItemsView { width: testCase.width; height: testCase.height }
    }

    function init() {
        fixture.reset()
        AppColors.dark = false
        AppColors.colorBlindSafe = false
    }
    function cleanup() {
        AppColors.colorBlindSafe = false
    }

    function threeStatuses(extra) {
        const o = extra || {}
        o.firedAt = o.firedAt || fixture.ago(2)
        o.status = "IN_PROGRESS"
        return Data.order("o1", 7, [Data.line("w", { status: "PENDING", quantity: 2 }),
                                    Data.line("c", { status: "COOKING" }),
                                    Data.line("r", { status: "READY", quantity: 3 })], o)
    }

    function showCard(orders, marks) {
        fixture.load(Data.feed(fixture.ago(0), orders))
        const card = createTemporaryObject(cardComponent, testCase,
                                           { orderId: orders[0].id, now: fixture.now(), statusMarks: marks })
        verify(card)
        waitForRendering(card)
        return card
    }

    // The mark drawn in a quantity box, or null.
    function markIn(item) {
        for (const shape of ["outline", "half", "tick", "late"]) {
            const m = findChild(item, "kds-status-mark-" + shape)
            if (m && m.visible)
                return m
        }
        return null
    }

    function test_each_status_has_its_own_shape_data() {
        return [
            { tag: "waiting", line: "w", shape: "outline" },
            { tag: "cooking", line: "c", shape: "half" },
            { tag: "ready", line: "r", shape: "tick" },
        ]
    }
    function test_each_status_has_its_own_shape(data) {
        const card = showCard([threeStatuses()], true)
        const box = findChild(card, "kds-line-qty-" + data.line)
        const mark = markIn(box)
        verify(mark, "no mark in the box of " + data.tag)
        compare(mark.shape, data.shape)
        // Inside the box, and clear of the count beside it.
        verify(mark.width > 0 && mark.x >= 0 && mark.x + mark.width <= box.width)
        verify(mark.y >= 0 && mark.y + mark.height <= box.height)
    }

    function test_no_marks_when_off() {
        const card = showCard([threeStatuses({ firedAt: fixture.ago(30) })], false)
        for (const id of ["w", "c", "r"])
            compare(markIn(findChild(card, "kds-line-qty-" + id)), null)
        compare(markIn(findChild(card, "kds-ticket-band")), null)
    }

    function test_the_mark_widens_a_box_with_a_count() {
        const plain = showCard([threeStatuses()], false)
        const plainWidth = findChild(plain, "kds-line-qty-w").width
        plain.destroy()
        const marked = showCard([threeStatuses()], true)
        const box = findChild(marked, "kds-line-qty-w")
        verify(box.width > plainWidth)
        // A single portion keeps the box square: only the mark is in it.
        const single = findChild(marked, "kds-line-qty-c")
        compare(single.width, single.height)
    }

    function test_late_header_mark_data() {
        // Target 20 minutes.
        return [
            { tag: "late", minutes: 30, marks: true, shown: true },
            { tag: "warning", minutes: 17, marks: true, shown: false },
            { tag: "in time", minutes: 2, marks: true, shown: false },
            { tag: "late, marks off", minutes: 30, marks: false, shown: false },
        ]
    }
    function test_late_header_mark(data) {
        const card = showCard([threeStatuses({ firedAt: fixture.ago(data.minutes) })], data.marks)
        const band = findChild(card, "kds-ticket-band")
        const mark = markIn(band)
        compare(mark !== null, data.shown)
        if (data.shown) {
            compare(mark.shape, "late")
            compare(card.ticket.bandTone, "late")
        }
    }

    function test_a_late_mark_follows_the_clock() {
        const card = showCard([threeStatuses({ firedAt: fixture.ago(19, 50) })], true)
        compare(markIn(findChild(card, "kds-ticket-band")), null)
        card.now = new Date(fixture.now().getTime() + 20000)
        tryVerify(() => markIn(findChild(card, "kds-ticket-band")) !== null)
    }

    function test_palette_swaps_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_palette_swaps(data) {
        AppColors.dark = data.dark
        const card = showCard([threeStatuses({ firedAt: fixture.ago(30) })], false)
        const ready = findChild(card, "kds-line-qty-r")
        const band = findChild(card, "kds-ticket-band")
        // Off: the board's own colours.
        verify(Qt.colorEqual(ready.color, ready.parent.line.qtyColor))
        verify(Qt.colorEqual(band.color, card.ticket.bandColor))

        AppColors.colorBlindSafe = true
        const safe = AppColors.statusColors
        verify(safe.colorBlindSafe)
        verify(Qt.colorEqual(ready.color, safe.ready))
        verify(Qt.colorEqual(findChild(card, "kds-line-qty-w").color, safe.waiting))
        verify(Qt.colorEqual(band.color, safe.late))
        verify(!Qt.colorEqual(band.color, card.ticket.bandColor))

        AppColors.colorBlindSafe = false
        verify(Qt.colorEqual(ready.color, ready.parent.line.qtyColor))
        verify(Qt.colorEqual(band.color, card.ticket.bandColor))
    }

    // The board binds its cards to the applied setting.
    function test_board_follows_the_setting() {
        fixture.load(Data.feed(fixture.ago(0), [threeStatuses({ firedAt: fixture.ago(30) })]))
        const board = createTemporaryObject(boardComponent, testCase)
        tryVerify(() => findChild(board, "kds-ticket-o1") !== null)
        const card = findChild(board, "kds-ticket-o1")
        compare(markIn(findChild(card, "kds-line-qty-c")), null)
        fixture.setAppearance(true, false)
        tryVerify(() => markIn(findChild(card, "kds-line-qty-c")) !== null)
        compare(markIn(findChild(card, "kds-line-qty-c")).shape, "half")
        verify(markIn(findChild(card, "kds-ticket-band")) !== null)
        fixture.setAppearance(false, false)
        tryVerify(() => markIn(findChild(card, "kds-line-qty-c")) === null)
    }

    function test_line_feed_marks_data() {
        return [
            { tag: "waiting", line: "w", shape: "outline" },
            { tag: "cooking", line: "c", shape: "half" },
            { tag: "ready", line: "r", shape: "tick" },
        ]
    }
    function test_line_feed_marks(data) {
        fixture.load(Data.feed(fixture.ago(0), [threeStatuses()]))
        const view = createTemporaryObject(itemsComponent, testCase)
        tryVerify(() => findChild(view, "kds-line-qty-" + data.line) !== null)
        const box = findChild(view, "kds-line-qty-" + data.line)
        compare(markIn(box), null)
        fixture.setAppearance(true, true)
        AppColors.colorBlindSafe = true
        tryVerify(() => markIn(box) !== null)
        compare(markIn(box).shape, data.shape)
        verify(Qt.colorEqual(box.color, AppColors.statusColors.ofStatus(data.line === "r" ? "READY" : "PENDING")))
    }
}
