pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtTest
import Kds

Item {
    id: root
    width: 1280
    height: 800

    KdsStatusPickerDialog { id: picker }
    KdsTechCardDialog { id: techCard }

    SignalSpy { id: lineSpy; target: picker; signalName: "lineChosen" }
    SignalSpy { id: orderSpy; target: picker; signalName: "orderChosen" }
    SignalSpy { id: dismissSpy; target: picker; signalName: "dismissed" }
    SignalSpy { id: cardClosedSpy; target: techCard; signalName: "finished" }

    TestCase {
        id: test
        name: "KdsPickerDialogs"
        when: windowShown

        property var result: undefined
        property int techCardRequests: 0

        function initTestCase() {
            L10n.language = "en"
            tryVerify(() => fixture.boardReady(), 10000, "the board store never loaded the prepared tickets")
        }

        function init() {
            result = undefined
            techCardRequests = 0
            lineSpy.clear()
            orderSpy.clear()
            dismissSpy.clear()
            cardClosedSpy.clear()
        }

        function cleanup() {
            if (techCard.opened)
                techCard.close()
            if (picker.opened)
                picker.close()
            AppColors.dark = false
        }

        function find(popup, key) {
            if (popup.background.objectName === key)
                return popup.background
            return findChild(popup.contentItem, key)
        }

        function openLine(itemKey) {
            verify(picker.showKdsStatusPicker(fixture.ids.lineOrder, fixture.ids[itemKey],
                                              () => { test.techCardRequests++ },
                                              r => { test.result = r }))
            tryVerify(() => picker.opened)
        }

        function openTicket(orderKey) {
            verify(picker.showKdsOrderStatusPicker(fixture.ids[orderKey], r => { test.result = r }))
            tryVerify(() => picker.opened)
        }

        function tap(item) {
            verify(item, "no such element")
            verify(item.visible, item.objectName + " is hidden")
            // A reopened picker lays new rows out on the next frame.
            tryVerify(() => item.width > 0 && item.height > 0, 2000, item.objectName + " is not laid out")
            mouseClick(item)
        }

        function test_viewKeysOfTheLinePicker() {
            openLine("threePieces")
            for (const key of ["kds-picker-box", "kds-picker-preview", "kds-qty-all", "kds-qty-1", "kds-qty-9",
                               "kds-rung-PENDING", "kds-rung-COOKING", "kds-rung-READY", "kds-picker-techcard",
                               "kds-picker-cancel"])
                verify(find(picker, key), key)
            compare(find(picker, "kds-rung-PENDING").gate, "current")
            compare(find(picker, "kds-rung-COOKING").gate, "allowed")
        }

        function test_twoOfThreeThenCooking() {
            openLine("threePieces")
            compare(find(picker, "kds-qty-4").tileStyle, "inert")
            compare(find(picker, "kds-qty-all").tileStyle, "selected")
            tap(find(picker, "kds-qty-4"))
            compare(picker.controller.units, -1)
            tap(find(picker, "kds-qty-2"))
            compare(find(picker, "kds-qty-2").tileStyle, "selected")
            compare(find(picker, "kds-qty-value").text, "2")
            verify(picker.opened) // the pad never closes the picker
            tap(find(picker, "kds-rung-COOKING"))
            tryVerify(() => !picker.opened)
            compare(test.result.status, "COOKING")
            compare(test.result.units, 2)
            compare(lineSpy.count, 1)
            compare(lineSpy.signalArguments[0][0], fixture.ids.threePieces)
        }

        function test_stepperReachesTwelve() {
            openLine("twelvePieces")
            const up = find(picker, "kds-qty-up")
            for (let i = 0; i < 12; ++i)
                tap(up)
            compare(find(picker, "kds-qty-value").text, "12")
            compare(up.tileStyle, "inert")
            tap(find(picker, "kds-rung-READY"))
            tryVerify(() => !picker.opened)
            compare(test.result.units, 12)
        }

        function test_weighedLineHasNoPad() {
            openLine("weighed")
            verify(!find(picker, "kds-picker-pad").visible)
            tap(find(picker, "kds-rung-READY"))
            tryVerify(() => !picker.opened)
            compare(test.result.status, "READY")
            compare(test.result.units, null)
        }

        function test_cancelAndTapOutsideReturnNothing() {
            openLine("threePieces")
            tap(find(picker, "kds-qty-2"))
            tap(find(picker, "kds-picker-cancel"))
            tryVerify(() => !picker.opened)
            compare(test.result, null)
            compare(dismissSpy.count, 1)

            test.result = undefined
            openLine("threePieces")
            mouseClick(root, 4, 4) // outside the box
            tryVerify(() => !picker.opened)
            compare(test.result, null)
            compare(lineSpy.count, 0)
            compare(dismissSpy.count, 2)
        }

        function test_frozenTicketOffersOnlyReady() {
            openTicket("frozenOrder")
            verify(!find(picker, "kds-picker-techcard").visible)
            verify(!find(picker, "kds-picker-pad").visible)
            const cooking = find(picker, "kds-order-rung-cooking")
            compare(cooking.gate, "locked")
            compare(cooking.reason, "Guest is paying — the order cannot be moved")
            compare(find(picker, "kds-order-rung-cancelled").gate, "locked")
            tap(cooking)
            verify(picker.opened)
            compare(orderSpy.count, 0)
            tap(find(picker, "kds-order-rung-ready"))
            tryVerify(() => !picker.opened)
            compare(test.result, "ready")
        }

        function test_paidTicketReasons() {
            openTicket("paidOrder")
            compare(find(picker, "kds-order-rung-newOrder").reason, "Bill is closed — only the dishes can be ticked")
            compare(find(picker, "kds-order-rung-ready").gate, "allowed")
        }

        function test_techCardOpensOverThePicker() {
            verify(picker.showKdsStatusPicker(fixture.ids.lineOrder, fixture.ids.threePieces,
                                              () => techCard.showKdsTechCard("Manti", "p-manti"),
                                              r => { test.result = r }))
            tryVerify(() => picker.opened)
            tap(find(picker, "kds-picker-techcard"))
            tryVerify(() => techCard.opened)
            verify(picker.opened)
            tryVerify(() => techCard.controller.body === "loaded", 10000)
            tap(find(techCard, "kds-tech-card-close"))
            tryVerify(() => !techCard.opened)
            verify(picker.opened) // back to the picker, still waiting for a choice
            compare(test.result, undefined)
            tap(find(picker, "kds-picker-cancel"))
            tryVerify(() => !picker.opened)
            compare(test.result, null)
        }

        function test_noTechCardActionWithoutOne() {
            verify(picker.showKdsStatusPicker(fixture.ids.lineOrder, fixture.ids.threePieces, null,
                                              r => { test.result = r }))
            tryVerify(() => picker.opened)
            verify(!find(picker, "kds-picker-techcard").visible)
        }

        function test_aTicketNoLongerOnTheBoardOpensNothing() {
            verify(!picker.showKdsStatusPicker(fixture.ids.lineOrder, "no-such-line", null, r => { test.result = r }))
            compare(test.result, null)
            test.result = undefined
            verify(!picker.showKdsOrderStatusPicker("no-such-ticket", r => { test.result = r }))
            compare(test.result, null)
            verify(!picker.opened)
        }

        function openCard(name, productId) {
            techCard.showKdsTechCard(name, productId, () => { test.result = "closed" })
            tryVerify(() => techCard.opened)
            tryVerify(() => techCard.controller.body !== "loading", 10000)
        }

        function test_techCardShowsTheRecipe() {
            openCard("Osh (Plov)", "p-plov")
            compare(techCard.controller.body, "loaded")
            compare(techCard.controller.rows.length, 5)
            verify(!find(techCard, "kds-tech-card-no-recipe").visible)
            verify(!find(techCard, "kds-tech-card-error").visible)
            tryVerify(() => !find(techCard, "kds-tech-card-photo-none").visible, 5000)
            tap(find(techCard, "kds-tech-card-close"))
            tryVerify(() => !techCard.opened)
            compare(test.result, "closed")
            compare(cardClosedSpy.count, 1)
        }

        function test_techCardMessages_data() {
            return [
                { tag: "no recipe", productId: "p-dimlama", key: "kds-tech-card-no-recipe",
                  text: "No recipe has been entered for this dish." },
                { tag: "empty recipe", productId: "p-mastava", key: "kds-tech-card-no-recipe",
                  text: "The recipe exists but has no lines." },
            ]
        }
        function test_techCardMessages(data) {
            openCard("Dish", data.productId)
            const message = find(techCard, data.key)
            verify(message.visible)
            compare(message.text, data.text)
        }

        function test_techCardLoadFailure() {
            openCard("Dish", "")
            compare(techCard.controller.body, "error")
            verify(find(techCard, "kds-tech-card-error").visible)
        }

        function test_photoFallbacks_data() {
            return [
                { tag: "embedded data address", productId: "p-tashkent-salad" },
                { tag: "photo that does not load", productId: "p-lost-photo" },
                { tag: "no photo", productId: "p-dimlama" },
            ]
        }
        function test_photoFallbacks(data) {
            openCard("Dish", data.productId)
            tryVerify(() => find(techCard, "kds-tech-card-photo-none").visible, 10000)
            compare(find(techCard, "kds-tech-card-photo-none").text, "No photo")
        }

        function test_tapOutsideClosesTheCard() {
            openCard("Manti", "p-manti")
            mouseClick(root, 4, 4)
            tryVerify(() => !techCard.opened)
            compare(test.result, "closed")
        }

        // Last, as it changes the three-piece line on the server.
        function test_zzChosenPartOfALineSplitsItOnTheServer() {
            verify(picker.showKdsStatusPicker(fixture.ids.lineOrder, fixture.ids.threePieces, null, r => {
                if (r)
                    fixture.applyLineResult(fixture.ids.threePieces, fixture.ids.lineOrder, r.status,
                                            r.units === null ? -1 : r.units)
            }))
            tryVerify(() => picker.opened)
            tap(find(picker, "kds-qty-2"))
            tap(find(picker, "kds-rung-COOKING"))
            tryVerify(() => fixture.serverLines(fixture.ids.lineOrder).length === 4, 10000)
            const manti = fixture.serverLines(fixture.ids.lineOrder).filter(l => l.productId === "p-manti")
            compare(manti.length, 2)
            const cooking = manti.filter(l => l.itemStatus === "COOKING")
            const waiting = manti.filter(l => l.itemStatus === "PENDING")
            compare(cooking.length, 1)
            compare(cooking[0].quantity, 2)
            compare(waiting.length, 1)
            compare(waiting[0].quantity, 1)
        }

        function save(popup, name) {
            const box = popup.background.parent
            waitForRendering(box)
            wait(250) // let the rung transitions settle before the picture
            const image = grabImage(box)
            const path = fixture.screenshotDir + "/" + name + ".png"
            image.save(path)
            verify(fixture.fileExists(path), path)
        }

        function test_zScreenshots() {
            for (const dark of [false, true]) {
                AppColors.dark = dark
                const mode = dark ? "dark" : "light"
                openLine("threePieces")
                tap(find(picker, "kds-qty-2"))
                save(picker, "picker-line-" + mode)
                picker.close()
                openTicket("frozenOrder")
                save(picker, "picker-ticket-frozen-" + mode)
                picker.close()
                openCard("Osh (Plov)", "p-plov")
                tryVerify(() => !find(techCard, "kds-tech-card-photo-none").visible, 5000)
                save(techCard, "techcard-" + mode)
                techCard.close()
            }
        }
    }
}
