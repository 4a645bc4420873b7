import QtQuick
import QtTest
import Kds

// The Speed of service screen and the strip's figures over a seeded history
// (see service_qml_main.cpp for what today, yesterday and a week ago hold).
TestCase {
    id: testCase
    name: "ServiceScreen"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        KdsServiceScreen {}
    }
    Component {
        id: figuresComponent
        KdsServiceStripFigures {}
    }
    SignalSpy {
        id: spy
    }

    function init() {
        AppColors.dark = false
        fixture.setLanguage("en")
        fixture.freshHistory()
    }

    // Every text under item that has one.
    function findTexts(item) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.truncated !== undefined && child.visible && child.text !== "")
                found.push(child)
            found = found.concat(findTexts(child))
        }
        return found
    }

    // WCAG contrast of two colours, 1 to 21.
    function contrast(a, b) {
        const lum = c => {
            const ch = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b)
        }
        const hi = Math.max(lum(a), lum(b))
        const lo = Math.min(lum(a), lum(b))
        return (hi + 0.05) / (lo + 0.05)
    }

    function open(height) {
        const screen = createTemporaryObject(screenComponent, testCase,
                                             { width: testCase.width, height: height || testCase.height })
        verify(screen)
        tryVerify(() => !screen.controller.loading, 5000)
        waitForRendering(screen)
        return screen
    }

    function test_nothing_recorded_says_so() {
        const screen = open()
        verify(findChild(screen, "kds-service-empty").visible)
        verify(!findChild(screen, "kds-service-chart-today").visible)
        verify(!findChild(screen, "kds-service-stations").visible)
        verify(!findChild(screen, "kds-service-loading").visible)
    }

    function test_charts_share_their_scales() {
        fixture.seed()
        const screen = open()
        verify(!findChild(screen, "kds-service-empty").visible)
        compare(screen.controller.firstHour, 11)
        compare(screen.controller.lastHour, 19)
        for (const day of ["today", "yesterday", "lastweek"])
            verify(findChild(screen, "kds-service-chart-" + day).visible, day)
        const noon = findChild(screen, "kds-service-bar-today-12")
        const eleven = findChild(screen, "kds-service-bar-today-11")
        const weekEvening = findChild(screen, "kds-service-bar-lastweek-19")
        verify(noon.visible && eleven.visible && weekEvening.visible)
        verify(noon.height > eleven.height)
        // Two tickets are as tall on any day.
        compare(weekEvening.height, eleven.height)
        verify(!findChild(screen, "kds-service-bar-today-19").visible)
        // Over the target, the dot turns red; the target is a line on every day with tickets.
        verify(Qt.colorEqual(findChild(screen, "kds-service-dot-today-13").color, AppColors.error))
        verify(!Qt.colorEqual(findChild(screen, "kds-service-dot-today-11").color, AppColors.error))
        verify(findChild(screen, "kds-service-target-today").visible)
        verify(findChild(screen, "kds-service-target-yesterday").visible)
        compare(findChild(screen, "kds-service-summary-today").text,
                L10n.current.tr("kds_service_day_summary", { tickets: 6, average: "17:24", late: 2 }))
        compare(findChild(screen, "kds-service-summary-yesterday").text,
                L10n.current.tr("kds_service_day_summary", { tickets: 1, average: "12:00", late: 0 }))
    }

    function test_tables_rows_data() {
        return [
            { tag: "hot", key: "kds-service-station-hot", cells: ["hot", "5", "15:30", "30:00", "25%"] },
            { tag: "cold", key: "kds-service-station-cold", cells: ["cold", "1", "25:00", "25:00", "100%"] },
            { tag: "dine in", key: "kds-service-mode-DINE_IN",
              cells: [L10n.current.tr("kds_type_dine_in"), "4", "10:40", "14:00", "0%"] },
            { tag: "takeaway", key: "kds-service-mode-TAKEAWAY",
              cells: [L10n.current.tr("kds_type_takeaway"), "1", "30:00", "30:00", "100%"] },
            { tag: "slowest dish", key: "kds-service-dish-p-lagman", cells: ["Lagman", "1", "30:00", "30:00", "20:00"] },
            { tag: "plov: twice", key: "kds-service-dish-p-plov", cells: ["Plov", "2", "09:00", "10:00", "20:00"] },
        ]
    }
    function test_tables_rows(data) {
        fixture.seed()
        const screen = open()
        const row = findChild(screen, data.key)
        verify(row, data.key)
        verify(row.visible)
        const texts = []
        for (let i = 0; i < row.children.length; ++i)
            texts.push(row.children[i].text)
        compare(texts, data.cells)
        for (let i = 0; i < row.children.length; ++i)
            verify(!row.children[i].truncated, data.key + " cell " + i)
    }

    function test_dishes_slowest_first_over_target_marked() {
        fixture.seed()
        const screen = open()
        const lagman = findChild(screen, "kds-service-dish-p-lagman")
        const salad = findChild(screen, "kds-service-dish-p-salad")
        const plov = findChild(screen, "kds-service-dish-p-plov")
        verify(lagman.y < salad.y && salad.y < plov.y)
        verify(Qt.colorEqual(lagman.children[2].color, AppColors.error))
        verify(!Qt.colorEqual(plov.children[2].color, AppColors.error))
        verify(!findChild(screen, "kds-service-dishes-empty").visible)
    }

    function test_keys_go_back_and_scroll() {
        fixture.seed()
        const screen = open(420)
        spy.signalName = "backRequested"
        spy.target = screen
        spy.clear()
        verify(screen.scroller.contentHeight > screen.scroller.height)
        keyClick(Qt.Key_Down)
        verify(screen.scroller.contentY > 0)
        keyClick(Qt.Key_Up)
        compare(screen.scroller.contentY, 0)
        keyClick(Qt.Key_Up)
        compare(screen.scroller.contentY, 0)
        for (let i = 0; i < 10; ++i)
            keyClick(Qt.Key_Down)
        compare(screen.scroller.contentY, screen.scroller.contentHeight - screen.scroller.height)
        compare(spy.count, 0)
        keyClick(Qt.Key_Escape)
        compare(spy.count, 1)
        keyClick(Qt.Key_Home)
        compare(spy.count, 2)
        mouseClick(findChild(screen, "kds-service-back"))
        compare(spy.count, 3)
    }

    function test_fits_1280x800_in_both_themes_data() {
        return [{ tag: "light", dark: false, language: "en" }, { tag: "dark", dark: true, language: "en" },
                { tag: "light, Uzbek", dark: false, language: "uz" }, { tag: "dark, Russian", dark: true, language: "ru" }]
    }
    function test_fits_1280x800_in_both_themes(data) {
        AppColors.dark = data.dark
        fixture.setLanguage(data.language)
        fixture.seed()
        const screen = open()
        const charts = ["today", "yesterday", "lastweek"].map(day => findChild(screen, "kds-service-chart-" + day))
        compare(charts[1].y, charts[0].y)
        compare(charts[2].y, charts[0].y)
        verify(charts[0].x < charts[1].x && charts[1].x < charts[2].x)
        verify(charts[2].x + charts[2].width <= screen.width)
        // At 1280 the small tables share a row and the dishes take the next, whole.
        const tables = ["kds-service-stations", "kds-service-modes", "kds-service-dishes"].map(k => findChild(screen, k))
        compare(tables[1].y, tables[0].y)
        verify(tables[0].x < tables[1].x)
        verify(tables[2].y > tables[0].y)
        compare(tables[2].width, charts[0].parent.width)
        // Cut short nowhere, and every text stands off its card (large-text contrast at least).
        for (const card of tables.concat(charts)) {
            verify(card.x + card.width <= screen.width)
            const texts = findTexts(card)
            verify(texts.length > 8)
            for (const text of texts) {
                verify(!text.truncated, "«" + text.text + "» is cut short")
                verify(contrast(text.color, card.color) >= 3,
                       "«" + text.text + "» barely shows: contrast " + contrast(text.color, card.color).toFixed(2))
            }
        }
        for (const day of ["today", "yesterday", "lastweek"])
            verify(!findChild(screen, "kds-service-summary-" + day).truncated, day)
        verify(!findChild(screen, "kds-service-title").truncated)
        // The chart's ink stands off its card in either theme.
        verify(!Qt.colorEqual(charts[0].color, AppColors.tokens.textPrimary))
        wait(200)
        grabImage(screen).save(fixture.screenshotPath("qml-service-" + data.tag.replace(", ", "-").toLowerCase()))
    }

    function test_strip_figures_hide_until_there_is_something() {
        const empty = createTemporaryObject(figuresComponent, testCase)
        tryVerify(() => !empty.controller.isAsking())
        verify(!empty.visible)
        fixture.seed()
        const figures = createTemporaryObject(figuresComponent, testCase)
        // At 14:00: t6 finished at 13:35, inside the last 30 minutes; two late today.
        tryVerify(() => figures.visible, 5000)
        compare(figures.controller.averageText, "25:00")
        compare(findChild(figures, "kds-strip-service-average").text,
                L10n.current.tr("kds_service_strip_average", { time: "25:00" }))
        compare(figures.controller.lateCount, 2)
        verify(findChild(figures, "kds-strip-service-late").visible)
        spy.signalName = "tapped"
        spy.target = figures
        spy.clear()
        mouseClick(figures)
        compare(spy.count, 1)
    }
}
