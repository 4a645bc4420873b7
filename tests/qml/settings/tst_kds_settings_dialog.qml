pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtTest
import Kds
import "../support/Touch.js" as Touch

Item {
    id: root
    width: 1280
    height: 800

    KdsSettingsDialog { id: settings }

    SignalSpy { id: finishedSpy; target: settings; signalName: "finished" }

    TestCase {
        id: test
        name: "KdsSettingsDialog"
        when: windowShown

        function initTestCase() {
            L10n.language = "en"
            KdsThemeMode.mode = KdsThemeMode.Light
            fixture.board()
        }

        function init() {
            finishedSpy.clear()
            fixture.resetGroups(["hot"])
        }

        function cleanup() {
            // A held Apply finishes and closes the dialog (busy stays set on a closed dialog).
            if (settings.controller.isOpen && settings.controller.busy) {
                fixture.releaseAnswers()
                tryVerify(() => !settings.controller.isOpen, 10000)
            }
            if (settings.controller.isOpen)
                settings.controller.cancel()
            tryVerify(() => !settings.opened)
            L10n.language = "en"
            KdsThemeMode.mode = KdsThemeMode.Light
        }

        function find(key) {
            return findChild(settings.contentItem, key)
        }

        function openSettings() {
            settings.showKdsSettingsModal()
            tryVerify(() => settings.opened)
            waitForRendering(settings.contentItem)
        }

        // Tiles that just appeared are placed by their layout on the next
        // polish: tap once the frame with them is drawn.
        function tap(key) {
            const item = find(key)
            verify(item, key + " is not in the dialog")
            verify(item.visible, key + " is not shown")
            tryVerify(() => item.width > 0 && item.height > 0, 2000, key + " is not laid out")
            waitForItemPolished(settings.contentItem)
            waitForRendering(settings.contentItem)
            mouseClick(item)
        }

        // The same, with a finger.
        function fingerTap(key) {
            const item = find(key)
            verify(item && item.visible, key + " is not shown")
            tryVerify(() => item.width > 0 && item.height > 0, 2000, key + " is not laid out")
            waitForItemPolished(settings.contentItem)
            Touch.tap(test, item)
        }

        // Fingers on the tiles: a tap toggles once, two quick taps are two
        // taps, a palm landing on another tile meanwhile changes nothing,
        // and Cancel closes with nothing stored.
        function test_touch_taps() {
            openSettings()
            fingerTap("kds-settings-tab-stations")
            compare(settings.controller.tab, "stations")
            tryVerify(() => find("kds-settings-station-cold") && find("kds-settings-station-cold").visible, 10000)
            fingerTap("kds-settings-station-cold")
            compare(settings.controller.editedGroups, ["hot", "cold"])
            const ready = () => find("kds-settings-status-READY").selected
            const before = ready()
            Touch.doubleTap(test, find("kds-settings-status-READY"))
            compare(ready(), before)
            fingerTap("kds-settings-status-READY")
            compare(ready(), !before)
            // A palm on Cooking while a finger taps Ready: the palm changes
            // nothing. (Inside the dialog's scrolled tab the toolkit may drop
            // the finger's tap as well; it never lands on the palm's tile.)
            Touch.withSecondFinger(test, find("kds-settings-recall-READY"), find("kds-settings-recall-COOKING"), 0, null)
            verify(find("kds-settings-recall-COOKING").selected, "the palm toggled Cooking")
            fingerTap("kds-settings-cancel")
            tryVerify(() => !settings.opened)
            compare(finishedSpy.count, 1)
            compare(fixture.storedGroups(), ["hot"])
        }

        function test_keys_of_every_tab_data() {
            return [
                { tag: "orders", keys: ["kds-settings-mode-dineIn", "kds-settings-mode-takeaway", "kds-settings-mode-delivery",
                                        "kds-settings-detail-showPlace", "kds-settings-detail-showNote",
                                        "kds-settings-sort-firedAt", "kds-settings-sort-status"] },
                { tag: "stations", keys: ["kds-settings-station-all", "kds-settings-station-hot", "kds-settings-station-bar",
                                          "kds-settings-status-PENDING", "kds-settings-status-READY",
                                          "kds-settings-recall-COOKING", "kds-settings-recall-READY"] },
                { tag: "appearance", keys: ["kds-settings-scale", "kds-settings-dish-scale", "kds-settings-fullscreen-on",
                                            "kds-settings-fullscreen-off", "kds-settings-lang-uz", "kds-settings-lang-ru",
                                            "kds-settings-lang-en", "kds-settings-theme-light", "kds-settings-theme-dark",
                                            "kds-settings-theme-auto"] },
            ]
        }
        function test_keys_of_every_tab(data) {
            openSettings()
            for (const key of ["kds-settings-tabbar", "kds-settings-tab-orders", "kds-settings-tab-stations",
                               "kds-settings-tab-appearance", "kds-settings-close", "kds-settings-footer",
                               "kds-settings-default", "kds-settings-cancel", "kds-settings-apply"])
                verify(find(key) && find(key).visible, key)
            compare(settings.controller.tab, "orders")
            tap("kds-settings-tab-" + data.tag)
            compare(settings.controller.tab, data.tag)
            for (const key of data.keys)
                tryVerify(() => find(key) && find(key).visible, 10000, key)
            // The other tabs' tiles are not on screen.
            if (data.tag !== "orders")
                verify(!find("kds-settings-mode-dineIn").visible)
            verify(!find("kds-settings-blocker").visible)
        }

        function test_taps_edit_the_copies() {
            openSettings()
            tap("kds-settings-mode-takeaway")
            tap("kds-settings-detail-showCustomer")
            tap("kds-settings-sort-name")
            verify(!find("kds-settings-mode-takeaway").selected)
            verify(find("kds-settings-detail-showCustomer").selected)
            verify(find("kds-settings-sort-name").selected)
            compare(find("kds-settings-sort-name").tileStyle, "mint")
            compare(find("kds-settings-sort-firedAt").tileStyle, "plain")
            tap("kds-settings-tab-stations")
            tryVerify(() => find("kds-settings-station-cold") && find("kds-settings-station-cold").visible, 10000)
            tap("kds-settings-station-cold")
            compare(settings.controller.editedGroups, ["hot", "cold"])
            tap("kds-settings-recall-READY")
            verify(!find("kds-settings-recall-READY").selected)
            // Nothing is stored before Apply.
            compare(fixture.storedGroups(), ["hot"])
        }

        // The two switches of status not by colour alone: taps flip the
        // dialog's copy only; Cancel drops it.
        function test_status_look_chips_edit_the_copy() {
            openSettings()
            tap("kds-settings-tab-appearance")
            tryVerify(() => find("kds-settings-status-marks") && find("kds-settings-status-marks").visible, 10000)
            compare(find("kds-settings-status-marks").tileStyle, "neutral")
            tap("kds-settings-status-marks")
            tap("kds-settings-color-blind-safe")
            verify(settings.controller.statusMarks)
            verify(settings.controller.colorBlindSafe)
            compare(find("kds-settings-status-marks").tileStyle, "selected")
            compare(find("kds-settings-color-blind-safe").tileStyle, "selected")
            verify(!KdsAppearance.statusMarks && !KdsAppearance.colorBlindSafe)
            tap("kds-settings-status-marks")
            verify(!settings.controller.statusMarks)
            settings.controller.cancel()
            tryVerify(() => !settings.opened)
            verify(!KdsAppearance.colorBlindSafe)
            openSettings()
            verify(!settings.controller.colorBlindSafe)
        }

        // The status swatches take the palette in force.
        function test_status_swatches_follow_the_palette() {
            openSettings()
            tap("kds-settings-tab-stations")
            const tile = find("kds-settings-status-READY")
            tryVerify(() => tile && tile.visible, 10000)
            verify(Qt.colorEqual(tile.square, AppColors.statusColors.ready))
            const standard = AppColors.statusColors.ready
            AppColors.colorBlindSafe = true
            verify(Qt.colorEqual(tile.square, AppColors.statusColors.ready))
            verify(!Qt.colorEqual(tile.square, standard))
            AppColors.colorBlindSafe = false
            verify(Qt.colorEqual(tile.square, standard))
        }

        function test_no_station_disables_apply_and_warns() {
            openSettings()
            tap("kds-settings-tab-stations")
            tryVerify(() => find("kds-settings-station-hot") && find("kds-settings-station-hot").visible, 10000)
            tap("kds-settings-station-all")
            tap("kds-settings-station-all")
            compare(settings.controller.editedGroups, [])
            verify(find("kds-settings-blocker").visible)
            verify(!find("kds-settings-apply").enabled)
            compare(find("kds-settings-message").text, "")
            tap("kds-settings-tab-appearance")
            compare(find("kds-settings-message").text, L10n.current.tr("set_pick_one_station"))
            mouseClick(find("kds-settings-apply"))
            verify(settings.opened)
            verify(!settings.controller.busy)
        }

        function test_while_busy_nothing_closes() {
            openSettings()
            tap("kds-settings-tab-stations")
            tryVerify(() => find("kds-settings-station-cold") && find("kds-settings-station-cold").visible, 10000)
            tap("kds-settings-station-cold")
            fixture.holdAnswers()
            tap("kds-settings-apply")
            tryVerify(() => settings.controller.busy)
            verify(find("kds-settings-busy").visible)
            for (const key of ["kds-settings-close", "kds-settings-default", "kds-settings-cancel", "kds-settings-apply"])
                verify(!find(key).enabled, key + " should be disabled while busy")
            // The tab contents stay editable.
            tap("kds-settings-status-READY")
            keyClick(Qt.Key_Escape)
            mouseClick(root, 5, 5)
            verify(settings.opened)
            // The board asks for the new stations before the dialog goes.
            tryVerify(() => fixture.feedRequested("hot,cold"), 10000)
            compare(fixture.storedGroups(), ["hot", "cold"])
            verify(settings.opened)
            fixture.releaseAnswers()
            tryVerify(() => !settings.opened, 10000)
            compare(finishedSpy.count, 1)
        }

        function test_live_language_retexts_the_dialog() {
            openSettings()
            compare(find("kds-settings-title").text, "SETTINGS")
            tap("kds-settings-tab-appearance")
            tap("kds-settings-lang-ru")
            compare(L10n.language, "ru")
            compare(find("kds-settings-title").text, "НАСТРОЙКИ")
            compare(find("kds-settings-cancel").label, "Отмена")
            verify(find("kds-settings-lang-ru").tileStyle === "selected")
            compare(settings.controller.scaleLabel, "Авто")
            tap("kds-settings-theme-dark")
            verify(KdsThemeMode.dark)
            tap("kds-settings-cancel")
            tryVerify(() => !settings.opened)
            compare(L10n.language, "en")
            verify(!KdsThemeMode.dark)
        }

        // A chip's width follows its text only as a preference: where its
        // column stretches it, a new language must not shrink it back.
        function test_sound_chips_span_their_column_after_a_language_change() {
            openSettings()
            tap("kds-settings-tab-appearance")
            const chip = find("kds-settings-sound-newTicket")
            verify(chip)
            tryVerify(() => chip.width > 0 && chip.width === chip.parent.width, 2000, "the chip does not span its column")
            tap("kds-settings-lang-ru")
            waitForItemPolished(settings.contentItem)
            tryVerify(() => chip.width === chip.parent.width, 2000,
                      "after the language change the chip is " + chip.width + " of " + chip.parent.width)
        }

        function test_escape_and_a_tap_outside_are_cancel_data() {
            return [ { tag: "escape" }, { tag: "tap outside" }, { tag: "cross" } ]
        }
        function test_escape_and_a_tap_outside_are_cancel(data) {
            openSettings()
            tap("kds-settings-tab-appearance")
            tap("kds-settings-lang-uz")
            compare(L10n.language, "uz")
            if (data.tag === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.tag === "cross")
                tap("kds-settings-close")
            else
                mouseClick(root, 5, 5)
            tryVerify(() => !settings.opened)
            compare(finishedSpy.count, 1)
            verify(!settings.controller.isOpen)
            compare(L10n.language, "en")
        }

        function test_fullscreen_follows_the_window_and_is_cancelled() {
            openSettings()
            tap("kds-settings-tab-appearance")
            compare(find("kds-settings-fullscreen-off").tileStyle, "selected")
            tap("kds-settings-fullscreen-on")
            tryVerify(() => fixture.fullscreen())
            tryCompare(find("kds-settings-fullscreen-on"), "tileStyle", "selected")
            tap("kds-settings-cancel")
            tryVerify(() => !fixture.fullscreen())
        }

        // Last: were it not turned into Cancel, the window would close.
        function test_window_close_request_is_cancel() {
            openSettings()
            tap("kds-settings-tab-appearance")
            tap("kds-settings-theme-dark")
            const window = settings.parent.Window.window
            window.close()
            tryVerify(() => !settings.opened)
            verify(window.visible)
            verify(!KdsThemeMode.dark)
        }
    }
}
