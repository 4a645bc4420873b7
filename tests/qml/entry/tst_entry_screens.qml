import QtQuick
import QtQuick.Window
import QtTest
import Kds

// Entry views: their keys, keyboard on the PIN screen, language switch.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: loginComponent; LoginScreen { anchors.fill: parent } }
    Component { id: setupComponent; SetupScreen { anchors.fill: parent } }
    Component { id: groupsComponent; GroupPickerScreen { anchors.fill: parent } }
    Component { id: backdropComponent; KitchenBackdrop { width: 640; height: 400 } }

    TestCase {
        name: "EntryScreens"
        when: windowShown

        function find(item, key) { return findChild(item, key) }

        function init() { L10n.language = "en" }

        // Tests render with Qt Quick's software renderer, which draws no
        // shader effects: the orbs must show all the same when the picture
        // cannot be loaded.
        function test_backdrop_orbs_without_the_picture() {
            const backdrop = createTemporaryObject(backdropComponent, root, { source: "qrc:/missing.webp" })
            tryVerify(() => findChild(backdrop, "kitchenBackdropImage").status === Image.Error)
            waitForRendering(backdrop)
            const image = grabImage(backdrop)
            const middle = image.pixel(320, 200)
            verify(middle.r > 0.08 && middle.r > 2 * middle.b, "orbs not drawn: " + middle)
            verify(!backdrop.imageShown)
        }

        function test_login_keys_present() {
            const screen = createTemporaryObject(loginComponent, root)
            verify(screen)
            for (const key of ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "back"])
                verify(find(screen, "kds-entry-pin-key-" + key), key)
            for (let i = 0; i < 4; ++i)
                verify(find(screen, "kds-entry-pin-dot-" + i))
            verify(find(screen, "kds-entry-pin-keypad").visible)
            verify(!find(screen, "kds-entry-pin-candidates").visible)
            verify(find(screen, "kdsEntryLanguageSwitch"))
            verify(find(screen, "kdsEntryClock"))
        }

        function test_login_keyboard() {
            const screen = createTemporaryObject(loginComponent, root)
            const controller = screen.controller
            tryCompare(controller, "keyboardActive", true)
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_3)
            compare(controller.pinLength, 3)
            keyClick(Qt.Key_A)
            compare(controller.pinLength, 3)
            keyClick(Qt.Key_Backspace)
            compare(controller.pinLength, 2)
            keyClick(Qt.Key_Escape)
            compare(controller.pinLength, 0)
        }

        function test_login_keypad_taps() {
            const screen = createTemporaryObject(loginComponent, root)
            const controller = screen.controller
            mouseClick(find(screen, "kds-entry-pin-key-7"))
            mouseClick(find(screen, "kds-entry-pin-key-8"))
            compare(controller.pinLength, 2)
            mouseClick(find(screen, "kds-entry-pin-key-back"))
            compare(controller.pinLength, 1)
            mouseClick(find(screen, "kds-entry-pin-key-C"))
            compare(controller.pinLength, 0)
        }

        function test_setup_keys_and_manual_mode() {
            const screen = createTemporaryObject(setupComponent, root)
            const controller = screen.controller
            tryCompare(controller, "scanning", false, 8000)
            verify(find(screen, "kds-entry-setup-notfound").visible)
            const manualLink = find(screen, "kds-entry-setup-enter-manual")
            verify(manualLink.emphasized)
            mouseClick(manualLink)
            compare(controller.card, "manual")
            verify(find(screen, "kds-entry-setup-url-input"))
            verify(find(screen, "kds-entry-setup-branch-input"))
            controller.address = "192.168.1.5:8080"
            mouseClick(find(screen, "kds-entry-setup-save"))
            verify(find(screen, "kds-entry-setup-error").visible)
            compare(find(find(screen, "kds-entry-setup-error"), "kdsEntryErrorText").text,
                    "The address must start with http:// or https://")
            verify(find(screen, "kds-entry-setup-back-to-auto").visible)
        }

        function test_groups_loading_then_error_without_server() {
            const screen = createTemporaryObject(groupsComponent, root)
            const controller = screen.controller
            verify(find(screen, "kds-entry-logout-button"))
            tryCompare(controller, "loading", false, 8000)
            verify(find(screen, "kds-entry-groups-error").visible)
            verify(!find(screen, "kds-entry-groups-footer").visible)
            verify(find(screen, "kds-entry-groups-retry"))
        }

        function test_language_switch_redraws_texts() {
            const screen = createTemporaryObject(setupComponent, root)
            const title = find(screen, "kdsEntryTitle")
            compare(title.text, "LAN server setup")
            const cells = ["uz", "en", "ru"].map(code => find(screen, "kdsEntryLang_" + code))
            for (const cell of cells)
                verify(cell)
            verify(cells[0].x < cells[1].x && cells[1].x < cells[2].x)
            verify(cells[1].current && !cells[0].current && !cells[2].current)
            mouseClick(cells[2])
            compare(L10n.language, "ru")
            verify(title.text !== "LAN server setup")
            verify(cells[2].current)
            mouseClick(cells[1])
            compare(title.text, "LAN server setup")
        }
    }
}
