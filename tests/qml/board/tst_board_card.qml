import QtQuick
import QtTest
import Kds
import "BoardData.js" as Data

TestCase {
    id: testCase
    name: "BoardCard"
    width: 420
    height: 700
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        OrderCard { width: 380 }
    }

    function init() {
        fixture.reset()
    }

    function show(orders, id) {
        fixture.load(Data.feed(fixture.ago(0), orders))
        const card = createTemporaryObject(cardComponent, testCase, { orderId: id || orders[0].id, now: fixture.now() })
        verify(card)
        waitForRendering(card)
        return card
    }

    function figure(card) {
        return findChild(card, card.ticket.complete ? "kds-ticket-number" : "kds-ticket-countdown")
    }

    function test_complete_ticket_shows_its_number_large() {
        const done = Data.order("o1", 101, [Data.line("a", { status: "READY" }), Data.line("b", { status: "READY" })],
                                { status: "READY", firedAt: fixture.ago(4) })
        const card = show([done])
        compare(findChild(card, "kds-ticket-number").text, "#101")
        compare(findChild(card, "kds-ticket-countdown"), null)
        verify(!findChild(card, "kds-ticket-number-small").visible)

        done.items[1].itemStatus = "COOKING"
        fixture.load(Data.feed(fixture.ago(0), [done]))
        const timer = findChild(card, "kds-ticket-countdown")
        verify(timer)
        // 20 minutes target, 4 minutes gone.
        compare(timer.text, card.ticket.timerText)
        verify(timer.text.indexOf("16:00") >= 0)
        const small = findChild(card, "kds-ticket-number-small")
        verify(small.visible)
        compare(small.text, "#101")
    }

    function test_progress_needs_an_own_line() {
        const card = show([Data.order("o1", 5, [Data.line("a", { routing: "other" }), Data.line("b", { routing: "other" })],
                                      { firedAt: fixture.ago(1) })])
        compare(card.ticket.progressText, "")
        verify(!findChild(card, "kds-ticket-progress").visible)
    }

    function test_progress_shows_with_every_detail_off() {
        fixture.setBoardSettings({ showPlace: false, showLabel: false, showGuestCount: false, showWaiter: false,
                                   showNote: false, showCustomer: false })
        const card = show([Data.order("o1", 5, [Data.line("a", { status: "READY" }), Data.line("b")],
                                      { firedAt: fixture.ago(1), tableNumber: 7, waiterName: "Dilnoza", guestCount: 3 })])
        compare(card.ticket.metaText, "")
        compare(card.ticket.waiterText, "")
        const progress = findChild(card, "kds-ticket-progress")
        verify(progress.visible)
        compare(progress.text, L10n.current.tr("done_items", { done: 1, total: 2 }))
    }

    function test_channel_badge_data() {
        return [
            { tag: "own", source: "OWN", label: "" },
            { tag: "telegram", source: "TELEGRAM", label: "kds_source_telegram" },
            { tag: "uzum", source: "UZUM_TEZKOR", label: "kds_source_uzum" },
            { tag: "yandex", source: "YANDEX_EATS", label: "kds_source_yandex" },
        ]
    }
    function test_channel_badge(data) {
        const card = show([Data.order("o1", 5, [Data.line("a")], { firedAt: fixture.ago(1), source: data.source })])
        const badge = findChild(card, "kds-ticket-source")
        compare(badge.visible, data.label !== "")
        compare(card.ticket.sourceLabel, data.label === "" ? "" : L10n.current.tr(data.label))
    }

    function test_meta_parts_data() {
        const sep = "  ·  "
        return [
            { tag: "place before table", extra: { placeName: "Terrace", tableNumber: 7, label: "VIP", guestCount: 2 },
              meta: ["Terrace", "VIP", "guests:2"] },
            { tag: "table without place", extra: { tableNumber: 7 }, meta: ["7"] },
            { tag: "neither, no stray separator", extra: { label: "VIP" }, meta: ["VIP"] },
            { tag: "no guests part for 0", extra: { tableNumber: 3, guestCount: 0 }, meta: ["3"] },
            { tag: "nothing at all", extra: {}, meta: [] },
        ]
    }
    function test_meta_parts(data) {
        const extra = data.extra
        extra.firedAt = fixture.ago(1)
        const card = show([Data.order("o1", 5, [Data.line("a")], extra)])
        const parts = data.meta.map(p => p.indexOf("guests:") === 0
            ? L10n.current.tr("kds_guests", { count: Number(p.substring(7)) }) : p)
        compare(card.ticket.metaText, parts.join("  ·  "))
    }

    function test_late_addition_tag_and_badge() {
        const first = Data.line("a", { firedAt: fixture.ago(10) })
        const late = Data.line("b", { firedAt: fixture.ago(2) })
        const o = Data.order("o1", 5, [first, late], { status: "IN_PROGRESS", firedAt: fixture.ago(10) })
        const card = show([o])
        const badge = findChild(card, "kds-ticket-added")
        verify(badge.visible)
        compare(card.ticket.addedText, L10n.current.tr("kds_added_badge", { count: 1 }))
        verify(card.ticket.blocks[1].lines[0].tags.indexOf(L10n.current.tr("kds_item_added")) >= 0)
        compare(card.ticket.blocks[0].lines[0].tags.length, 0)

        late.itemStatus = "READY"
        fixture.load(Data.feed(fixture.ago(0), [o]))
        verify(!badge.visible)
        compare(card.ticket.addedCount, 0)
        compare(card.ticket.blocks[1].lines[0].tags.indexOf(L10n.current.tr("kds_item_added")), -1)
    }

    function test_quantity_square_data() {
        return [
            { tag: "single portion", opts: { quantity: 1 }, text: "" },
            { tag: "one of three ready", opts: { quantity: 3, readyQuantity: 1, status: "COOKING" }, text: "1/3" },
            { tag: "three portions", opts: { quantity: 3 }, text: "3" },
            { tag: "all ready", opts: { quantity: 3, readyQuantity: 3, status: "READY" }, text: "3" },
        ]
    }
    function test_quantity_square(data) {
        const card = show([Data.order("o1", 5, [Data.line("a", data.opts)], { firedAt: fixture.ago(1) })])
        const square = findChild(card, "kds-line-qty-a")
        verify(square)
        compare(card.ticket.blocks[0].lines[0].qty, data.text)
    }

    function test_ready_line_is_struck_and_green() {
        const card = show([Data.order("o1", 5, [Data.line("a", { status: "READY" }), Data.line("b")], { firedAt: fixture.ago(1) })])
        const lines = card.ticket.blocks
        verify(lines[0].lines[0].struck)
        compare(String(lines[0].lines[0].qtyColor), "#16a34a")
        verify(!lines[1].lines[0].struck)
        compare(String(lines[1].lines[0].qtyColor), "#2563eb")
        verify(findChild(card, "kds-line-name-a").font.strikeout)
    }

    function test_combo_tag_only_outside_a_block() {
        const card = show([Data.order("o1", 5, [
            Data.line("a", { comboInstanceId: "c1", comboName: "Lunch" }),
            Data.line("b", { comboInstanceId: "c1", comboName: "Lunch" }),
        ], { firedAt: fixture.ago(1) })])
        compare(card.ticket.blocks.length, 1)
        verify(card.ticket.blocks[0].combo)
        compare(card.ticket.blocks[0].lines[0].tags.indexOf("Lunch"), -1)
        verify(findChild(card, "kds-combo-title-c1"))
        compare(card.ticket.blocks[0].title, L10n.current.tr("kds_item_combo") + " · Lunch")
    }

    function test_footer_by_flags_data() {
        return [
            { tag: "ordinary", opts: {}, statuses: ["PENDING"], footer: "" },
            { tag: "paid, not all ready", opts: { paid: true }, statuses: ["PENDING", "READY"], footer: "paidHint" },
            { tag: "paid and complete", opts: { paid: true, status: "READY" }, statuses: ["READY"], footer: "serve" },
            { tag: "frozen", opts: { frozen: true }, statuses: ["COOKING"], footer: "frozenHint" },
            { tag: "stopped", opts: { stop: true, stopReason: "Guest left" }, statuses: ["PENDING"], footer: "acknowledgeStop" },
        ]
    }
    function test_footer_by_flags(data) {
        const opts = data.opts
        opts.firedAt = fixture.ago(1)
        const lines = data.statuses.map((s, i) => Data.line("l" + i, { status: s }))
        const card = show([Data.order("o1", 5, lines, opts)])
        compare(card.ticket.footer, data.footer)
        const button = findChild(card, "kds-ticket-action")
        // A ticket without a footer builds none.
        if (data.footer === "") {
            compare(button, null)
            compare(findChild(card, "kds-ticket-hint"), null)
            return
        }
        compare(button.visible, data.footer === "serve" || data.footer === "acknowledgeStop")
        mouseClick(button.visible ? button : findChild(card, "kds-ticket-hint"))
        const calls = fixture.callNames()
        if (data.footer === "serve")
            compare(calls, ["serveOrder"])
        else if (data.footer === "acknowledgeStop")
            compare(calls, ["acknowledgeStop"])
        else
            compare(calls, [])
    }

    function test_choosing_the_current_status_does_nothing_data() {
        return [
            { tag: "same status", opts: { status: "IN_PROGRESS" }, choice: "cooking", word: "" },
            { tag: "another status", opts: { status: "IN_PROGRESS" }, choice: "ready", word: "done" },
            { tag: "same status, frozen", opts: { status: "IN_PROGRESS", frozen: true }, choice: "cooking", word: "cooking" },
            { tag: "same status, paid", opts: { status: "NEW", paid: true }, choice: "newOrder", word: "new" },
            { tag: "cancel asks first", opts: { status: "NEW" }, choice: "cancelled", word: "cancel" },
        ]
    }
    function test_choosing_the_current_status_does_nothing(data) {
        const opts = data.opts
        opts.firedAt = fixture.ago(1)
        const card = show([Data.order("o1", 5, [Data.line("a")], opts)])
        compare(card.ticket.menuWordFor(data.choice), data.word)
        card.ticket.menuSelected(card.ticket.menuWordFor(data.choice))
        // Cancelling is only sent after the confirmation.
        if (data.word === "" || data.word === "cancel")
            compare(fixture.callNames(), [])
        else
            compare(fixture.callNames(), ["recallOrder"])
    }

    function test_cancellation_row_and_got_it() {
        const card = show([Data.order("o1", 5, [Data.line("a")], {
            firedAt: fixture.ago(1),
            cancellations: [{ id: "x1", productName: "Plov", variantName: "Big", amount: 2, unit: "pcs",
                              reason: "Guest changed mind", createdAt: fixture.ago(1) }]
        })])
        compare(card.ticket.cancellations.length, 1)
        verify(card.ticket.cancellations[0].text.indexOf("Plov (Big)") > 0)
        const ack = findChild(card, "kds-cancelled-ack")
        verify(ack.visible)
        mouseClick(ack)
        compare(fixture.callNames(), ["acknowledgeCancellation"])
        compare(card.ticket.cancellations.length, 0)
    }

    function test_line_taps_reach_the_board_except_inert_lines() {
        const card = show([Data.order("o1", 5, [Data.line("a"), Data.line("b", { routing: "other" })], { firedAt: fixture.ago(1) })])
        const spy = createTemporaryObject(spyComponent, testCase, { target: card, signalName: "lineTapped" })
        mouseClick(findChild(card, "kds-line-a"))
        mouseClick(findChild(card, "kds-line-b"))
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "a")
        compare(findChild(card, "kds-line-b").opacity, 0.55)
    }

    Component { id: spyComponent; SignalSpy {} }
}
