import QtQuick
import QtQuick.Controls
import QtTest
import Kds
import "BoardData.js" as Data

// The undo bar after a serve, on fake time, and the recently done list.
TestCase {
    id: testCase
    name: "BoardUndo"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        KdsBoardScreen { width: testCase.width; height: testCase.height }
    }

    function init() {
        fixture.reset()
    }

    // Paid tickets with every line done: their footer button serves them.
    function servable(ids) {
        return ids.map((id, i) => Data.order(id, 101 + i, [Data.line(id + "-1", { status: "READY" })],
                                             { status: "READY", paid: true, firedAt: fixture.ago(5) }))
    }

    function serve(screen, id) {
        const card = findChild(screen, "kds-ticket-" + id)
        verify(card)
        mouseClick(findChild(card, "kds-ticket-action"))
        compare(fixture.callNames()[fixture.callNames().length - 1], "serveOrder")
        fixture.answerOrderCall()
    }

    function lastCall() {
        const names = fixture.callNames()
        return { name: names[names.length - 1], args: fixture.callArgs(names.length - 1) }
    }

    function test_bar_shows_where_the_ticket_went_for_8_seconds() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), servable(["o1"])))
        const bar = findChild(screen, "kds-undo-bar")
        verify(!bar.visible)
        serve(screen, "o1")
        verify(bar.visible)
        compare(findChild(bar, "kds-undo-text").text,
                L10n.current.tr("kds_undo_moved", { number: 101, status: L10n.current.tr("kds_undo_served") }))
        fixture.advance(7999)
        verify(bar.visible)
        fixture.advance(1)
        verify(!bar.visible)
        // Too late: the key that takes the last bump back does nothing now.
        const calls = fixture.callNames().length
        screen.undo.undoLastBump()
        compare(fixture.callNames().length, calls)
    }

    function test_undo_recalls_to_the_status_before() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), servable(["o1"])))
        serve(screen, "o1")
        const button = findChild(screen, "kds-undo-button")
        // The bar takes its place in the layout on the next polish.
        waitForItemPolished(button.parent)
        waitForRendering(screen)
        mouseClick(button)
        compare(lastCall().name, "recallOrder")
        compare(lastCall().args, ["o1", "hot", "ready"])
        verify(!findChild(screen, "kds-undo-bar").visible)
    }

    function test_a_new_bump_restarts_the_bar() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), servable(["o1", "o2"])))
        serve(screen, "o1")
        fixture.advance(6000)
        serve(screen, "o2")
        fixture.advance(6000)
        verify(findChild(screen, "kds-undo-bar").visible)
        screen.undo.undoLastBump()
        compare(lastCall().args[0], "o2")
    }

    function test_recently_done_list_recalls_and_keeps_a_refused_one() {
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), servable(["o1", "o2"])))
        serve(screen, "o1")
        serve(screen, "o2")
        mouseClick(findChild(screen, "kds-strip-recent"))
        const dialog = findChild(screen, "kds-recent-dialog")
        tryVerify(() => dialog.opened)
        tryVerify(() => findChild(dialog.contentItem, "kds-recent-row-o1") !== null)
        const rows = findChild(dialog.contentItem, "kds-recent-row-o2")
        verify(rows.y < findChild(dialog.contentItem, "kds-recent-row-o1").y) // newest first

        mouseClick(findChild(dialog.contentItem, "kds-recent-recall-o1"))
        compare(lastCall().name, "recallOrder")
        compare(lastCall().args, ["o1", "hot", "ready"])
        fixture.failOrderCall("Buyurtma kassada bekor qilingan")
        const toast = findChild(screen, "kds-board-error")
        tryVerify(() => toast.visible)
        compare(toast.message, "Buyurtma kassada bekor qilingan")
        verify(findChild(dialog.contentItem, "kds-recent-row-o1") !== null)
        verify(findChild(dialog.contentItem, "kds-recent-recall-o1").enabled)

        mouseClick(findChild(dialog.contentItem, "kds-recent-recall-o2"))
        fixture.answerOrderCall()
        // Taken once the refresh that brings the ticket back has ended.
        verify(findChild(dialog.contentItem, "kds-recent-row-o2") !== null)
        fixture.dropPendingRefresh()
        tryVerify(() => findChild(dialog.contentItem, "kds-recent-row-o2") === null)
        compare(screen.undo.recentCount, 1)
        dialog.close()
    }

    function test_recall_follows_the_recallable_statuses() {
        fixture.setBoardSettings({ recallableStatuses: ["COOKING"] })
        const screen = createTemporaryObject(screenComponent, testCase)
        fixture.load(Data.feed(fixture.ago(0), servable(["o1"])))
        serve(screen, "o1")
        verify(findChild(screen, "kds-undo-bar").visible)
        verify(!findChild(screen, "kds-undo-button").visible)
        const calls = fixture.callNames().length
        screen.undo.undoLastBump()
        compare(fixture.callNames().length, calls)

        fixture.setBoardSettings({ recallableStatuses: ["COOKING", "READY"] })
        verify(findChild(screen, "kds-undo-button").visible)
    }
}
