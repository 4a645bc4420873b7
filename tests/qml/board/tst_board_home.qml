import QtQuick
import QtTest
import Kds
import "BoardData.js" as Data

TestCase {
    id: testCase
    name: "BoardHome"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: homeComponent
        KdsHomeScreen {}
    }

    function init() {
        fixture.reset()
        fixture.setUserName("Aziz")
    }

    function open(width) {
        const home = createTemporaryObject(homeComponent, testCase, { width: width || testCase.width, height: testCase.height })
        verify(home)
        tryVerify(() => findChild(home, "kdsHomeKitchenSection") !== null)
        waitForRendering(home)
        return home
    }

    // The sections area is the page width less its two side paddings.
    function test_sections_flow_by_width_data() {
        return [
            { tag: "1000", area: 1000, secondLine: false, columns: 3 },
            { tag: "700", area: 700, secondLine: true, columns: 2 },
            { tag: "600", area: 600, secondLine: true, columns: 1 },
        ]
    }
    function test_sections_flow_by_width(data) {
        const home = open(data.area + 2 * 28)
        const sections = findChild(home, "kdsHomeSections")
        compare(sections.width, data.area)
        compare(sections.columns, data.columns)
        const kitchen = findChild(home, "kdsHomeKitchenSection")
        const cook = findChild(home, "kdsHomeCookSection")
        compare(cook.y > kitchen.y, data.secondLine)
    }

    function test_blank_name_greets_the_kitchen() {
        fixture.setUserName("   ")
        const home = open()
        compare(findChild(home, "kdsHomeCookName").text, L10n.current.tr("app_title"))
        verify(findChild(home, "kdsHomeSince").text.length > 0)
    }

    function test_counts_zero_until_first_success_then_follow_the_board() {
        const home = open()
        fixture.startRefresh()
        compare(home.controller.totalCount, 0)
        compare(findChild(home, "kdsHomeOrdersFabCount").text, "0")
        fixture.load(Data.feed(fixture.ago(0), [
            Data.order("o1", 1, [Data.line("a"), Data.line("b", { status: "READY", routing: "other" })], { firedAt: fixture.ago(3) }),
            Data.order("o2", 2, [Data.line("c")], { status: "IN_PROGRESS", firedAt: fixture.ago(2) }),
            Data.order("o3", 3, [Data.line("d", { status: "READY" })], { status: "READY", firedAt: fixture.ago(1) }),
        ]))
        compare(home.controller.newCount, 1)
        compare(home.controller.cookingCount, 1)
        compare(home.controller.readyCount, 1)
        compare(home.controller.dishCount, 4)
        compare(findChild(home, "kdsHomeOrdersFabCount").text, "3")
        compare(findChild(home, "kdsHomeRowNewCount").text, "1")
    }

    function test_rows_and_button_open_the_board_and_home_closes_it_data() {
        return [
            { tag: "button", key: "kdsHomeOrdersFab" },
            { tag: "new", key: "kdsHomeRowNew" },
            { tag: "cooking", key: "kdsHomeRowCooking" },
            { tag: "ready", key: "kdsHomeRowReady" },
            { tag: "dishes", key: "kdsHomeRowItems" },
        ]
    }
    function test_rows_and_button_open_the_board_and_home_closes_it(data) {
        const home = open()
        mouseClick(findChild(home, data.key))
        tryCompare(home.stack, "depth", 2)
        tryVerify(() => !home.stack.busy)
        const board = home.stack.currentItem
        compare(board.board.section, "orders")
        mouseClick(findChild(board, "kds-nav-home"))
        tryCompare(home.stack, "depth", 1)
    }

    function test_sign_out_without_confirmation() {
        const home = open()
        verify(fixture.signedIn())
        mouseClick(findChild(home, "kdsHomeRowLogout"))
        tryVerify(() => !fixture.signedIn())
        compare(home.stack.depth, 1)
    }

    function test_settings_opens_from_the_row_and_from_the_board_data() {
        return [ { tag: "home row" }, { tag: "board cell" } ]
    }
    function test_settings_opens_from_the_row_and_from_the_board(data) {
        const home = open()
        let board = null
        if (data.tag === "home row") {
            mouseClick(findChild(home, "kdsHomeRowSettings"))
        } else {
            mouseClick(findChild(home, "kdsHomeOrdersFab"))
            tryCompare(home.stack, "depth", 2)
            tryVerify(() => !home.stack.busy)
            board = home.stack.currentItem
            mouseClick(findChild(board, "kds-nav-settings"))
        }
        tryVerify(() => home.settingsDialog.opened)
        verify(home.settingsDialog.controller.isOpen)
        compare(home.stack.depth, board ? 2 : 1)
        if (board)
            compare(board.board.section, "orders")
        home.settingsDialog.controller.cancel()
        tryVerify(() => !home.settingsDialog.opened)
        verify(fixture.signedIn())
    }

    // Speed of service opens from its row and from the board's strip, once
    // however often it is asked, and its Back returns where it came from.
    function test_speed_of_service_opens_from_home_and_from_the_board_data() {
        return [ { tag: "home row" }, { tag: "board strip" } ]
    }
    function test_speed_of_service_opens_from_home_and_from_the_board(data) {
        const home = open()
        if (data.tag === "home row") {
            mouseClick(findChild(home, "kdsHomeRowService"))
            tryCompare(home.stack, "depth", 2)
        } else {
            mouseClick(findChild(home, "kdsHomeOrdersFab"))
            tryCompare(home.stack, "depth", 2)
            tryVerify(() => !home.stack.busy)
            // The strip's figures hide while nothing is recorded; the board asks the same.
            home.stack.currentItem.serviceRequested()
            tryCompare(home.stack, "depth", 3)
        }
        tryVerify(() => !home.stack.busy)
        const screen = home.stack.currentItem
        compare(screen.objectName, "kds-service-screen")
        const depth = home.stack.depth
        home.openService()
        compare(home.stack.depth, depth)
        mouseClick(findChild(screen, "kds-service-back"))
        tryCompare(home.stack, "depth", depth - 1)
    }
}
