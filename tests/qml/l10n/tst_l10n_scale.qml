pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Kds

Item {
    id: root
    width: 400
    height: 300

    Text {
        id: retry
        text: L10n.current.tr("kds_retry")
    }
    Text {
        id: counted
        text: L10n.current.tr("total_items", { count: 3 })
    }
    Rectangle {
        id: dishRow
        height: KdsScale.current.dish(20)
    }
    Rectangle {
        id: box
        width: KdsScale.current.s(10)
        height: KdsScale.current.s(4)
    }

    TestCase {
        name: "L10nAndScale"
        when: windowShown

        function cleanup() {
            L10n.language = "uz"
            KdsScale.applySettings(1.0, 1.0)
            KdsScale.windowWidth = 0
        }

        function test_textsFollowTheLanguage() {
            compare(L10n.supportedLocales, ["uz", "en", "ru"])
            L10n.language = "en"
            compare(retry.text, "Retry")
            compare(counted.text, "Total: 3 items")
            L10n.language = "ru"
            compare(L10n.language, "ru")
            compare(retry.text, "Повторить")
            compare(counted.text, "Всего: 3 шт")
            L10n.language = "EN"
            compare(L10n.language, "uz")
            compare(retry.text, "Qayta urinish")
            compare(L10n.current.tr("kds_select_count"), "{count} ta belgilandi")
        }

        function test_lengthsFollowTheScale() {
            KdsScale.windowWidth = 1366
            compare(KdsScale.scale, 1.0)
            compare(box.width, 10)
            KdsScale.windowWidth = 2880
            compare(box.width, 15)
            compare(box.height, 6)
            KdsScale.applySettings(0.8, 1.2)
            compare(KdsScale.isAuto, false)
            compare(KdsScale.dishScale, 1.2)
            compare(box.width, 8)
            fuzzyCompare(dishRow.height, 19.2, 1e-9)
            KdsScale.applySettings(1.0, 3)
            compare(KdsScale.dishScale, 1.6)
            compare(box.width, 15)
        }

        function test_themeMode() {
            compare(KdsThemeMode.mode, KdsThemeMode.Light)
            compare(KdsThemeMode.dark, false)
            KdsThemeMode.mode = KdsThemeMode.Dark
            compare(KdsThemeMode.mode, KdsThemeMode.Dark)
            compare(KdsThemeMode.dark, true)
            KdsThemeMode.mode = KdsThemeMode.Light
            compare(KdsThemeMode.dark, false)
        }
    }
}
