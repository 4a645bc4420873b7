import QtQuick
import QtQuick.Controls
import QtTest
import Kds
import "BoardData.js" as Data

TestCase {
    id: testCase
    name: "BoardScreen"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        KdsBoardScreen { width: testCase.width; height: testCase.height }
    }
    Component {
        id: controllerComponent
        KdsBoardScreenController {}
    }
    Component { id: spyComponent; SignalSpy {} }

    function init() {
        fixture.reset()
    }

    function tickets(n, lines) {
        const list = []
        for (let i = 0; i < n; ++i) {
            const items = []
            for (let k = 0; k < (lines ? lines[i] : 1); ++k)
                items.push(Data.line("l" + i + "-" + k))
            list.push(Data.order("o" + i, 100 + i, items, { firedAt: fixture.ago(10 - i) }))
        }
        return list
    }

    function test_columns_by_width_data() {
        return [
            { tag: "1920", width: 1920, columns: 6, inset: 16, gap: 9.6 },
            { tag: "800", width: 800, columns: 2, inset: 10, gap: 6 },
            { tag: "300", width: 300, columns: 1, inset: 10, gap: 6 },
        ]
    }
    function test_columns_by_width(data) {
        const board = createTemporaryObject(controllerComponent, testCase, { boardWidth: data.width, scale: 1 })
        compare(board.columns, data.columns)
        fuzzyCompare(board.inset, data.inset, 1e-9)
        fuzzyCompare(board.gap, data.gap, 1e-9)
    }

    function test_balancing_by_estimates() {
        fixture.load(Data.feed(fixture.ago(0), tickets(3, [2, 1, 1])))
        const board = createTemporaryObject(controllerComponent, testCase, { boardWidth: 800, scale: 1 })
        compare(board.columns, 2)
        compare(board.columnIds(), [["o0"], ["o1", "o2"]])
        // Cards of one column stack under each other.
        verify(board.yOf("o2") > board.yOf("o1"))
        compare(board.xOf("o0"), board.inset)
    }

    function test_board_states() {
        const screen = createTemporaryObject(screenComponent, testCase)
        compare(screen.board.body, "connecting")
        verify(findChild(screen, "kds-board-connecting").visible)

        fixture.failRefresh("connection refused")
        compare(screen.board.body, "failed")
        const retry = findChild(screen, "kds-board-retry")
        verify(retry.visible)
        mouseClick(retry)
        compare(fixture.callNames(), ["listActiveOrders", "listActiveOrders"])

        fixture.load(Data.feed(fixture.ago(0), []))
        compare(screen.board.body, "empty")
        verify(findChild(screen, "kds-board-empty").visible)

        fixture.load(Data.feed(fixture.ago(0), tickets(2)))
        compare(screen.board.body, "board")
        tryVerify(() => findChild(screen, "kds-ticket-o1") !== null)
    }

    function test_refresh_keeps_the_cards_of_remaining_tickets() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), tickets(3)))
        const kept = findChild(screen, "kds-ticket-o1")
        verify(kept)
        const list = tickets(3)
        list.splice(0, 1)
        list[0].items.push(Data.line("extra"))
        fixture.load(Data.feed(fixture.ago(0), list))
        compare(findChild(screen, "kds-ticket-o0"), null)
        verify(findChild(screen, "kds-ticket-o1") === kept)
        verify(findChild(kept, "kds-line-extra"))
    }

    // Only cards in view are drawn; one that comes into view by scrolling is
    // drawn then, one half in view is drawn too, and a drawn one takes taps.
    // A card far from the view is not built at all, which draws nothing either.
    function test_cards_out_of_view_are_drawn_when_scrolled_to() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), tickets(40, Array(40).fill(4))))
        const columns = findChild(screen, "kds-board-columns")
        const cardOf = (id) => { const card = findChild(screen, "kds-ticket-" + id); return card ? card.parent : null }
        const drawn = (id) => cardOf(id) !== null && cardOf(id).opacity === 1
        tryVerify(() => columns.contentHeight > 2 * columns.height)
        compare(drawn("o0"), true)
        compare(drawn("o39"), false)
        // Half of the card in view, once it and the cards above it have been
        // built and measured (until then their heights are estimates).
        columns.contentY = screen.board.yOf("o39") - columns.height / 2
        columns.contentY = screen.board.yOf("o39") + screen.board.heightOf("o39") / 2 - columns.height
        compare(drawn("o39"), true)
        wait(0) // cards let go are deleted
        const last = cardOf("o39")
        columns.contentY = columns.contentHeight - columns.height
        wait(0)
        compare(drawn("o39"), true)
        verify(cardOf("o39") === last)
        compare(drawn("o0"), false)
        mouseClick(findChild(last, "kds-line-l39-0"))
        tryVerify(() => screen.picker().opened, 3000)
        compare(screen.picker().controller.productId, "p-l39-0")
    }

    // A busy board builds cards for the view and a little beyond,
    // not for every ticket: scrolling builds the ones coming near and lets go
    // of the ones left far behind. Cards in view keep their places when the
    // board is scrolled away and back, and a ticket without a card that gains
    // lines makes room for them.
    function test_busy_board_builds_only_the_cards_near_the_view() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const n = 160
        const list = tickets(n, Array(n).fill(4))
        fixture.load(Data.feed(fixture.ago(0), list))
        const board = screen.board
        const columns = findChild(screen, "kds-board-columns")
        tryVerify(() => columns.contentHeight > 8 * columns.height)
        const ids = list.map((o) => o.id)
        // Cards let go are deleted once the event loop runs.
        const built = () => { wait(0); return ids.filter((id) => findChild(screen, "kds-ticket-" + id) !== null) }
        const inView = () => ids.filter((id) => board.yOf(id) < columns.contentY + columns.height
                                              && board.yOf(id) + board.heightOf(id) > columns.contentY)
        const places = (list) => list.map((id) => id + "@" + board.yOf(id) + "+" + board.heightOf(id))
        const lastId = board.columnIds()[0][board.columnIds()[0].length - 1]

        wait(0)
        const atTop = inView()
        const placesAtTop = places(atTop)
        verify(atTop.length > 0)
        for (const id of atTop)
            verify(board.isBuilt(id) && findChild(screen, "kds-ticket-" + id) !== null, id + " in view is built")
        verify(built().length < n / 3, built().length + " of " + n + " built at the top")
        compare(findChild(screen, "kds-ticket-" + lastId), null)

        // A screen at a time, as a flick goes: each view finds its cards built.
        for (let y = 0; y < columns.contentHeight - columns.height; y += columns.height) {
            columns.contentY = Math.min(y, columns.contentHeight - columns.height)
            for (const id of inView())
                verify(findChild(screen, "kds-ticket-" + id) !== null, id + " in view at " + columns.contentY)
        }
        columns.contentY = columns.contentHeight - columns.height
        wait(0)
        verify(findChild(screen, "kds-ticket-" + lastId) !== null)
        for (const id of atTop)
            compare(findChild(screen, "kds-ticket-" + id), null)
        verify(built().length < n / 3, built().length + " of " + n + " built at the bottom")

        columns.contentY = 0
        wait(0)
        compare(places(inView()), placesAtTop)
        for (const id of atTop)
            verify(findChild(screen, "kds-ticket-" + id) !== null)

        // The last ticket, drawn once and let go, gains three lines.
        const before = board.heightOf(lastId)
        const contentBefore = columns.contentHeight
        const changed = tickets(n, Array(n).fill(4))
        const at = ids.indexOf(lastId)
        for (let k = 4; k < 7; ++k)
            changed[at].items.push(Data.line("l" + at + "-" + k))
        fixture.load(Data.feed(fixture.ago(0), changed))
        verify(!board.isBuilt(lastId))
        verify(board.heightOf(lastId) > before, board.heightOf(lastId) + " > " + before)
        verify(columns.contentHeight > contentBefore)
        columns.contentY = columns.contentHeight - columns.height
        wait(0)
        verify(findChild(findChild(screen, "kds-ticket-" + lastId), "kds-line-l" + at + "-6") !== null)
    }

    // A board only watched builds the cards in view and a sliver beyond;
    // once it scrolls, it builds half a screen ahead the way it goes, and not
    // the other way.
    function test_cards_are_built_ahead_the_way_the_view_moves() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const n = 160
        const list = tickets(n, Array(n).fill(4))
        fixture.load(Data.feed(fixture.ago(0), list))
        const board = screen.board
        const columns = findChild(screen, "kds-board-columns")
        tryVerify(() => columns.contentHeight > 8 * columns.height)
        const ids = list.map((o) => o.id)
        // Built cards wholly beyond a fifth of a screen from the view: only
        // building ahead reaches them.
        const farBelow = () => ids.filter((id) => board.isBuilt(id)
                                          && board.yOf(id) > columns.contentY + 1.2 * columns.height)
        const farAbove = () => ids.filter((id) => board.isBuilt(id)
                                          && board.yOf(id) + board.heightOf(id) < columns.contentY - 0.2 * columns.height)
        wait(0)
        compare(farBelow(), [], "at rest, nothing far below")
        // Small steps down: the cards ahead below come.
        for (let k = 1; k <= 3; ++k)
            columns.contentY = k
        verify(farBelow().length > 0, "built ahead while going down")

        // Further down at once, then small steps up: ahead is now above.
        columns.contentY = 4 * columns.height
        compare(farAbove(), [], "nothing far above while going down")
        for (let k = 1; k <= 3; ++k)
            columns.contentY = 4 * columns.height - k
        verify(farAbove().length > 0, "built ahead while going up")
    }

    // A card coming near the view is built between frames, not in the frame
    // that brought it near: a scroll step pays for no card's items. One
    // scrolled into view before it was ready is finished at once.
    function test_cards_near_the_view_are_built_between_frames() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const n = 160
        const list = tickets(n, Array(n).fill(4))
        fixture.load(Data.feed(fixture.ago(0), list))
        const board = screen.board
        const columns = findChild(screen, "kds-board-columns")
        tryVerify(() => columns.contentHeight > 8 * columns.height)
        const ids = list.map((o) => o.id)

        // Down by small steps, as a flick goes: each step's new cards below
        // the view are not there yet.
        const ahead = []
        for (let y = 0; y < 4 * columns.height; y += columns.height / 20) {
            const before = ids.filter((id) => board.isBuilt(id))
            columns.contentY = y
            for (const id of ids) {
                if (board.isBuilt(id) && before.indexOf(id) < 0 && board.yOf(id) > y + columns.height) {
                    compare(screen.cardOf(id), null, id + " built in the scroll step")
                    ahead.push(id)
                }
            }
        }
        verify(ahead.length > 0, "cards built ahead of the view")
        tryVerify(() => ahead.every((id) => !board.isBuilt(id) || screen.cardOf(id) !== null), 5000,
                  "cards ahead built between frames")

        // A jump lands on cards that had no time: those in view are there at once.
        columns.contentY = columns.contentHeight - columns.height
        const inView = ids.filter((id) => board.yOf(id) < columns.contentY + columns.height
                                          && board.yOf(id) + board.heightOf(id) > columns.contentY)
        verify(inView.length > 0)
        for (const id of inView)
            verify(screen.cardOf(id) !== null, id + " in view after a jump")
    }

    // Cards stand on whole pixels, each column's on a lane of the screen's own
    // colour as wide as the column and as tall as the scrolled board: the
    // renderer then repaints the background per column in a few pieces. A
    // card edge inside a pixel, or a lane off its column, looks the same but
    // cuts every repaint into hundreds of one-pixel slivers.
    function test_cards_stand_on_whole_pixels_and_lanes_data() {
        return [
            { tag: "inset and gap in fractions of a pixel", width: 1280 },
            { tag: "narrow, fractional columns", width: 703 },
        ]
    }
    function test_cards_stand_on_whole_pixels_and_lanes(data) {
        const screen = createTemporaryObject(screenComponent, testCase)
        screen.width = data.width
        fixture.load(Data.feed(fixture.ago(0), tickets(24, Array.from({ length: 24 }, (_, i) => 1 + i % 5))))
        const columns = findChild(screen, "kds-board-columns")
        const board = screen.board
        tryVerify(() => findChild(screen, "kds-ticket-o0") !== null && columns.contentHeight > columns.height)
        compare(findChild(screen, "kds-board-lane-" + board.columns), null)
        for (let c = 0; c < board.columns; ++c) {
            const lane = findChild(screen, "kds-board-lane-" + c)
            verify(lane, "lane " + c)
            compare(Qt.colorEqual(lane.color, screen.color), true)
            verify(lane.height >= columns.contentHeight)
        }
        // Only the cards near the view are built: each is checked where the
        // board is scrolled to build it.
        const checked = {}
        for (let y = 0; Object.keys(checked).length < 24; y += columns.height / 2) {
            verify(y < columns.contentHeight + columns.height, Object.keys(checked).length + " of 24 cards were built")
            columns.contentY = Math.min(y, columns.contentHeight - columns.height)
            wait(0) // cards let go are deleted
            for (let i = 0; i < 24; ++i) {
                const found = findChild(screen, "kds-ticket-o" + i)
                if (!found)
                    continue
                const card = found.parent
                checked["o" + i] = true
                for (const edge of [card.x, card.y, card.width, card.height])
                    verify(Number.isInteger(edge), "o" + i + ": " + edge)
                compare(card.y, board.yOf("o" + i))
                compare(card.height, board.heightOf("o" + i))
                const lane = findChild(screen, "kds-board-lane-" + board.columnOf("o" + i))
                compare(lane.x, card.x, "o" + i)
                compare(lane.width, card.width, "o" + i)
                verify(card.x + card.width <= columns.width, card.x + card.width + " > " + columns.width)
            }
        }
        // Cards of a column do not overlap, built or not.
        const ids = Array.from({ length: 24 }, (_, i) => "o" + i)
        for (const id of ids) {
            for (const other of ids) {
                if (other !== id && board.columnOf(other) === board.columnOf(id) && board.yOf(other) > board.yOf(id))
                    verify(board.yOf(other) >= board.yOf(id) + board.heightOf(id), other + " under " + id)
            }
        }
    }

    function test_error_is_shown_once_and_again_after_clearing() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const spy = createTemporaryObject(spyComponent, testCase, { target: screen.board, signalName: "errorRaised" })
        fixture.load(Data.feed(fixture.ago(0), tickets(1)))
        fixture.failRefresh("Bump muvaffaqiyatsiz")
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "Bump muvaffaqiyatsiz")
        const toast = findChild(screen, "kds-board-error")
        tryVerify(() => toast.visible)
        compare(toast.message, "Bump muvaffaqiyatsiz")
        // Cleared once shown, so the store holds no message any more.
        fixture.settle()
        compare(fixture.errorMessage(), "")
    }

    function test_error_cleared_then_same_failure_shows_again() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const spy = createTemporaryObject(spyComponent, testCase, { target: screen.board, signalName: "errorRaised" })
        fixture.load(Data.feed(fixture.ago(0), tickets(1)))
        fixture.failRefresh("connection refused")
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], L10n.current.tr("kds_error_offline"))
        fixture.settle()
        compare(fixture.errorMessage(), "")
        // Another change of the state shows nothing new.
        fixture.load(Data.feed(fixture.ago(0), tickets(2)))
        compare(spy.count, 1)
        fixture.failRefresh("connection refused")
        compare(spy.count, 2)
    }

    function test_stale_strip_and_dot() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const strip = findChild(screen, "kds-alert-strip")
        const dot = findChild(screen, "kds-strip-dot")
        verify(!strip.visible)
        verify(!dot.green)
        fixture.load(Data.feed(fixture.ago(0), tickets(1)))
        verify(dot.green)
        fixture.advance(20000)
        verify(!strip.visible)
        verify(dot.green)
        fixture.advance(1000)
        verify(strip.visible)
        verify(!dot.green)
        fixture.load(Data.feed(fixture.ago(0), tickets(1)))
        verify(!strip.visible)
        verify(dot.green)
    }

    function test_settings_cell_keeps_the_section() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const asked = createTemporaryObject(spyComponent, testCase, { target: screen, signalName: "settingsRequested" })
        mouseClick(findChild(screen, "kds-nav-settings"))
        compare(asked.count, 1)
        compare(screen.board.section, "orders")
        mouseClick(findChild(screen, "kds-nav-items"))
        compare(screen.board.section, "items")
        mouseClick(findChild(screen, "kds-nav-orders"))
        compare(screen.board.section, "orders")
    }

    // The picker lays its rows out on the frame after it opens.
    function tapWhenLaidOut(item) {
        verify(item)
        tryVerify(() => item.width > 0 && item.height > 0, 2000, item.objectName + " is not laid out")
        mouseClick(item)
    }

    function test_line_tap_opens_the_picker_and_applies_the_choice() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), tickets(2)))
        const card = findChild(screen, "kds-ticket-o0")
        mouseClick(findChild(card, "kds-line-l0-0"))
        const picker = screen.picker()
        tryVerify(() => picker.opened, 3000)
        compare(picker.controller.productId, "p-l0-0")
        const cooking = findChild(picker.contentItem, "kds-rung-COOKING")
        tapWhenLaidOut(cooking)
        tryVerify(() => !picker.visible, 3000)
        tryVerify(() => fixture.callNames().indexOf("updateItemStatus") >= 0, 3000)
        const args = fixture.callArgs(fixture.callNames().indexOf("updateItemStatus"))
        verify(args.indexOf("l0-0") >= 0)
    }

    function test_header_tap_opens_the_ticket_picker() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), tickets(1)))
        const card = findChild(screen, "kds-ticket-o0")
        mouseClick(findChild(card, "kds-ticket-band"))
        const picker = screen.picker()
        tryVerify(() => picker.opened, 3000)
        const before = fixture.callNames().length
        // The ticket's own status is inert; Cooking is sent through the ticket menu.
        tapWhenLaidOut(findChild(picker.contentItem, "kds-order-rung-newOrder"))
        verify(picker.opened)
        compare(fixture.callNames().length, before)
        tapWhenLaidOut(findChild(picker.contentItem, "kds-order-rung-cooking"))
        tryVerify(() => !picker.visible, 3000)
        tryVerify(() => fixture.callNames().length > before, 3000)
    }

    function test_selection_replaces_the_bottom_bar() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), tickets(4)))
        const card = findChild(screen, "kds-ticket-o0")
        verify(card)
        verify(findChild(screen, "kds-bottom-bar"))
        mousePress(findChild(card, "kds-line-l0-0"))
        tryVerify(() => screen.board.selectionActive, 3000)
        mouseRelease(findChild(card, "kds-line-l0-0"))
        compare(screen.board.selectedIds, ["o0"])
        tryVerify(() => findChild(screen, "kds-selection-bar") !== null)
        compare(findChild(screen, "kds-bottom-bar"), null)
        compare(findChild(screen, "kds-select-count").text, L10n.current.tr("kds_select_count", { count: 1 }))

        // A tap on a line toggles the ticket and opens nothing.
        const other = findChild(screen, "kds-ticket-o1")
        mouseClick(findChild(other, "kds-line-l1-0"))
        compare(screen.board.selectedIds, ["o0", "o1"])
        mouseClick(findChild(card, "kds-line-l0-0"))
        compare(screen.board.selectedIds, ["o1"])
        mouseClick(findChild(other, "kds-line-l1-0"))
        compare(screen.board.selectedIds, [])
        verify(screen.board.selectionActive)
        verify(!findChild(screen, "kds-select-ready").enabled)
        screen.board.section = "items"
        compare(screen.board.section, "orders")

        mouseClick(findChild(screen, "kds-select-all"))
        compare(screen.board.selectedIds, ["o0", "o1", "o2", "o3"])
        mouseClick(findChild(screen, "kds-select-exit"))
        verify(!screen.board.selectionActive)
        tryVerify(() => findChild(screen, "kds-bottom-bar") !== null)
    }

    function test_bulk_status_with_partial_result() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), tickets(3)))
        screen.board.enterSelection("o0")
        screen.board.toggleSelection("o1")
        screen.board.toggleSelection("o2")
        tryVerify(() => findChild(screen, "kds-select-ready") !== null)
        mouseClick(findChild(screen, "kds-select-ready"))
        verify(!screen.board.selectionActive)
        compare(fixture.callNames(), ["bulkUpdateStatus"])
        compare(fixture.callArgs(0)[1], "o0,o1,o2")
        compare(fixture.callArgs(0)[2], "ready")
        fixture.answerBulk([true, true, false])
        fixture.dropPendingRefresh()
        const toast = findChild(screen, "kds-board-error")
        tryVerify(() => toast.visible)
        compare(toast.message, L10n.current.tr("kds_select_result_partial", { ok: 2, total: 3 }))
    }

    function test_bulk_failure_is_silent() {
        const screen = createTemporaryObject(screenComponent, testCase)
        const spy = createTemporaryObject(spyComponent, testCase, { target: screen.board, signalName: "bulkPartial" })
        fixture.load(Data.feed(fixture.ago(0), tickets(2)))
        screen.board.enterSelection("o0")
        screen.board.applyBulk("cancelled")
        fixture.failBulk()
        compare(spy.count, 0)
        verify(!findChild(screen, "kds-board-error").visible)
        const cols = screen.board.columnIds()
        compare(cols[0].length + cols[1].length + (cols.length > 2 ? cols[2].length : 0), 2)
    }

    function test_cancel_confirmation() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), tickets(1)))
        const card = findChild(screen, "kds-ticket-o0")
        card.ticket.menuSelected("cancel")
        const dialog = findChild(screen, "kds-cancel-confirm")
        tryVerify(() => dialog.opened)
        mouseClick(findChild(dialog.footer, "kds-cancel-confirm-no"))
        tryVerify(() => !dialog.visible)
        compare(fixture.callNames(), [])

        card.ticket.menuSelected("cancel")
        tryVerify(() => dialog.opened)
        mouseClick(findChild(dialog.footer, "kds-cancel-confirm-yes"))
        tryVerify(() => !dialog.visible)
        compare(fixture.callNames(), ["recallOrder"])
        compare(fixture.callArgs(0)[2], "cancelled")
    }
}
