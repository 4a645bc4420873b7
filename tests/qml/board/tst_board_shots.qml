import QtQuick
import QtTest
import Kds
import "BoardData.js" as Data

// Pictures of a busy board, its items section and the home screen at
// 1920 × 1080, light and dark, for a look at a glance; they check that the
// views render, nothing more.
TestCase {
    id: testCase
    name: "BoardShots"
    width: 1920
    height: 1080
    visible: true
    when: windowShown

    Component {
        id: boardComponent
        KdsBoardScreen { width: 1920; height: 1080 }
    }
    Component {
        id: homeComponent
        KdsHomeScreen { width: 1920; height: 1080 }
    }

    function busyKitchen() {
        const L = Data.line
        const O = Data.order
        return [
            O("b1", 41, [L("b1a", { name: "Osh (Plov)", quantity: 2, status: "COOKING" }), L("b1b", { name: "Achchiq-chuchuk" }),
                         L("b1c", { name: "Sho'rva", notes: "No onion" })],
              { status: "IN_PROGRESS", firedAt: fixture.ago(24), tableNumber: 7, guestCount: 4, waiterName: "Madina" }),
            O("b2", 42, [L("b2a", { name: "Lag'mon", status: "READY" }), L("b2b", { name: "Manti", quantity: 3, readyQuantity: 1, status: "COOKING" })],
              { status: "IN_PROGRESS", orderType: "TAKEAWAY", source: "TELEGRAM", firedAt: fixture.ago(15), customerName: "Jasur" }),
            O("b3", 43, [L("b3a", { name: "Dimlama", status: "READY" }), L("b3b", { name: "Kartoshka fri", quantity: 2, status: "READY" })],
              { status: "READY", orderType: "DELIVERY", source: "UZUM_TEZKOR", firedAt: fixture.ago(9), notes: "Call at the door" }),
            O("b4", 44, [L("b4a", { name: "Spaghetti Carbonara", firedAt: fixture.ago(6) }), L("b4b", { name: "Caesar salad", firedAt: fixture.ago(6), modifiers: [{ name: "Extra parmesan" }] }),
                         L("b4c", { name: "Borshch", firedAt: fixture.ago(1) })],
              { firedAt: fixture.ago(6), placeName: "Terrace", label: "VIP" }),
            O("b5", 45, [L("b5a", { name: "Lunch set: Mastava", comboInstanceId: "c5", comboName: "Lunch" }),
                         L("b5b", { name: "Lunch set: Non", comboInstanceId: "c5", comboName: "Lunch", routing: "other" }),
                         L("b5c", { name: "Chuchvara", quantity: 2 })],
              { firedAt: fixture.ago(3), tableNumber: 12, guestCount: 2 }),
            O("b6", 46, [L("b6a", { name: "Manti", quantity: 4 })],
              { stop: true, stopReason: "Guest left before the order was served", firedAt: fixture.ago(11),
                cancellations: [{ id: "x6", productName: "Manti", amount: 2, unit: "pcs", reason: "Guest changed mind", createdAt: fixture.ago(2) }] }),
            O("b7", 47, [L("b7a", { name: "Osh (Plov)", status: "READY" }), L("b7b", { name: "Non", status: "READY" })],
              { status: "READY", paid: true, firedAt: fixture.ago(19), tableNumber: 3 }),
            O("b8", 48, [L("b8a", { name: "Shashlik (lamb)", unit: "kg", amount: 0.35 }), L("b8b", { name: "Lavash" })],
              { orderType: "DELIVERY", source: "YANDEX_EATS", firedAt: fixture.ago(1) }),
            O("b9", 49, [L("b9a", { name: "Mastava", status: "COOKING" }), L("b9b", { name: "Salad Toshkent" })],
              { status: "IN_PROGRESS", frozen: true, firedAt: fixture.ago(13), tableNumber: 9 }),
            O("b10", 50, [L("b10a", { name: "Qozon kabob", quantity: 2 }), L("b10b", { name: "Achchiq-chuchuk", takeaway: true })],
              { firedAt: fixture.ago(0, 40), tableNumber: 5, guestCount: 3 }),
        ]
    }

    function shoot(item, name) {
        waitForRendering(item)
        wait(300)
        const image = grabImage(item)
        image.save(fixture.screenshotPath(name))
    }

    function test_shots_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_shots(data) {
        fixture.reset()
        AppColors.dark = data.dark
        fixture.load(Data.feed(fixture.ago(0), busyKitchen()))
        const board = createTemporaryObject(boardComponent, testCase)
        tryVerify(() => findChild(board, "kds-ticket-b10") !== null)
        shoot(board, "qml-board-busy-" + data.tag)
        board.board.enterSelection("b2")
        board.board.toggleSelection("b4")
        shoot(board, "qml-board-selection-" + data.tag)
        board.board.exitSelection()
        // The keyboard cursor on a ticket, and the all-day panel with one
        // dish marked on the board.
        board.forceActiveFocus()
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_A)
        tryVerify(() => findChild(board, "kds-allday-panel") !== null)
        const dishes = findChild(findChild(board, "kds-allday-panel"), "kds-allday-list")
        tryVerify(() => dishes.itemAtIndex(0) !== null)
        mouseClick(dishes.itemAtIndex(0))
        shoot(board, "qml-board-keys-" + data.tag)
        keyClick(Qt.Key_A)
        board.board.section = "items"
        tryVerify(() => findChild(board, "kds-line-row-b10b") !== null)
        shoot(board, "qml-board-items-" + data.tag)
        board.destroy()

        const home = createTemporaryObject(homeComponent, testCase)
        tryVerify(() => findChild(home, "kdsHomeCookSection") !== null)
        shoot(home, "qml-home-" + data.tag)
        AppColors.dark = false
    }

    // The same board with status marks and the colour-blind safe colours,
    // for the README (scripts/screenshots converts them with kds-cvd-sim).
    function test_marks_shots_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_marks_shots(data) {
        fixture.reset()
        fixture.setAppearance(true, true)
        AppColors.dark = data.dark
        AppColors.colorBlindSafe = true
        // One ticket near its target as well, so every band colour shows.
        const orders = busyKitchen()
        orders[1].firedAt = fixture.ago(17)
        fixture.load(Data.feed(fixture.ago(0), orders))
        const board = createTemporaryObject(boardComponent, testCase)
        tryVerify(() => findChild(board, "kds-ticket-b10") !== null)
        tryVerify(() => findChild(board, "kds-status-mark-late") !== null)
        shoot(board, "qml-board-marks-" + data.tag)
        board.destroy()
        AppColors.colorBlindSafe = false
        AppColors.dark = false
        fixture.setAppearance(false, false)
    }
}
