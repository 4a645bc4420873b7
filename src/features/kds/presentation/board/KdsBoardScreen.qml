import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The kitchen board, pushed over the home dashboard: status strip, stale
// alert, the current section, and the bottom bar or, while tickets are
// picked, the selection bar. Board errors surface once as a red message.
Rectangle {
    id: screen
    objectName: "kds-board-screen"
    signal homeRequested()
    signal settingsRequested()
    signal serviceRequested()
    // The expediter's board (screen role "expo"): station tags and progress,
    // all-ready tickets first, no line taps, and the ticket step hands over.
    property bool expo: false

    readonly property alias board: boardCtl
    // The undo bar and the recently done list; undo.undoLastBump() takes the
    // latest bump back while its bar is up.
    readonly property alias undo: undoCtl
    // The line and ticket picker, built on the first tap that opens it
    // (picker() builds it): a board a cook only watches never pays for it.
    property KdsStatusPickerDialog statusPicker: null
    readonly property alias keys: keys
    readonly property alias allDay: allDay
    readonly property alias expoBoard: expoCtl
    readonly property alias handOverDialog: handOverDialog
    color: AppColors.canvas

    // Keys from a keyboard or a bump bar reach the board whenever no dialog
    // has them; touch works as before. A held key repeats only the cursor.
    focus: true
    Keys.onPressed: (event) => {
        const action = KdsKeys.action(event.key, event.modifiers, event.isAutoRepeat)
        if (action !== "" && keys.handle(action, event.key))
            event.accepted = true
    }
    Component.onCompleted: forceActiveFocus()

    // Taps, closed dialogs and switched sections leave the keys here.
    KdsKeyFocus {
        target: screen
        overlay: screen.Overlay.overlay
    }

    KdsBoardScreenController {
        id: boardCtl
        boardWidth: body.width - allDayPanel.width
        viewHeight: columns.height
        scale: KdsScale.scale
        onErrorRaised: (message) => toast.show(message, 3000)
        onBulkPartial: (ok, total) => toast.show(L10n.current.tr("kds_select_result_partial", { ok: ok, total: total }), 3000)
    }

    KdsUndoController {
        id: undoCtl
    }

    KdsExpoController {
        id: expoCtl
        active: screen.expo
        onConfirmRequested: (orderId, title, question) => {
            handOverDialog.orderId = orderId
            handOverDialog.title = title
            handOverDialog.message = question
            handOverDialog.open()
        }
    }

    // The pickers only return a choice; the board applies it through the store.
    function openLinePicker(orderId, lineId) {
        // Lines are cooked at their stations, never from the pass.
        if (screen.expo)
            return
        const picker = screen.picker()
        picker.showKdsStatusPicker(orderId, lineId,
            () => screen.openTechCard(picker.controller.productName, picker.controller.productId),
            (result) => {
                if (result)
                    boardCtl.applyLineStatus(lineId, orderId, result.status, result.units === null ? -1 : result.units)
            })
    }
    // ticket: the card's KdsTicketCard, which turns the choice into a menu step.
    function openOrderMenu(ticket) {
        if (!ticket)
            return
        if (screen.expo) {
            expoCtl.handOver(ticket.orderId)
            return
        }
        screen.picker().showKdsOrderStatusPicker(ticket.orderId, (status) => {
            // The card may be gone (ticket left the board) by the time a status is chosen.
            if (!status || !ticket)
                return
            const word = ticket.menuWordFor(status)
            if (word !== "")
                ticket.menuSelected(word)
        })
    }
    // The ticket's card, or null while it is far from the view and unbuilt.
    function cardOf(orderId) {
        for (let i = 0; i < ticketRepeater.count; ++i) {
            const slot = ticketRepeater.itemAt(i) as Loader
            const item = slot ? slot.item as SelectableOrderCard : null
            if (item && item.orderId === orderId)
                return item
        }
        return null
    }

    KdsBoardKeys {
        id: keys
        board: boardCtl
        viewTop: columns.contentY
        viewHeight: columns.height
        onScrollRequested: (contentY) => {
            columns.contentY = Math.max(0, Math.min(contentY, columns.contentHeight - columns.height))
        }
        onMenuRequested: (orderId) => {
            const card = screen.cardOf(orderId)
            if (!card)
                return
            screen.openOrderMenu(card.card.ticket)
            // Opened by a key: the next status is marked, so Enter takes it.
            if (screen.picker().controller.open)
                screen.picker().controller.moveKeyRung(1)
        }
        handsOver: screen.expo
        onHandOverRequested: (orderId) => expoCtl.handOver(orderId)
        onUndoRequested: undoCtl.undoLastBump()
        onHomeRequested: screen.homeRequested()
        onAllDayRequested: allDay.toggle()
    }

    KdsAllDayController {
        id: allDay
    }

    // The settings dialog belongs to the page stack below, which opens it.
    function openSettings() { settingsRequested() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        KdsStatusStrip {
            Layout.fillWidth: true
            board: boardCtl
            onRecentRequested: screen.openRecent()
            onServiceRequested: screen.serviceRequested()
            allDayOpen: allDay.open
            onAllDayToggled: allDay.toggle()
        }
        KdsAlertStrip {
            Layout.fillWidth: true
            visible: boardCtl.stale
            message: boardCtl.staleText
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Orders: connecting, failed, empty or the columns.
            Column {
                objectName: "kds-board-connecting"
                visible: boardCtl.section === "orders" && boardCtl.body === "connecting"
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -allDayPanel.width / 2
                spacing: KdsScale.current.s(16)
                KdsSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: KdsScale.current.s(40)
                    color: AppColors.brand
                    running: parent.visible
                }
                KdsText {
                    text: L10n.current.tr("kds_connecting")
                    textStyle: KdsType.emptyTitle
                    tone: AppColors.tokens.textPrimary
                }
            }

            Column {
                objectName: boardCtl.body === "failed" ? "kds-board-failed" : "kds-board-empty"
                visible: boardCtl.section === "orders" && (boardCtl.body === "failed" || boardCtl.body === "empty")
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -allDayPanel.width / 2
                spacing: KdsScale.current.s(12)
                KdsGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: boardCtl.body === "failed" ? "wifi_off" : "done_all"
                    size: KdsScale.current.s(40)
                    color: boardCtl.body === "failed" ? AppColors.error : AppColors.kds.emptyStateIcon
                }
                KdsText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: boardCtl.body === "failed" ? L10n.current.tr("kds_load_failed") : L10n.current.tr("no_orders")
                    textStyle: KdsType.emptyTitle
                    tone: AppColors.tokens.textPrimary
                }
                KdsText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: boardCtl.body === "empty"
                    text: L10n.current.tr("kds_empty_hint")
                    textStyle: KdsType.emptyHint
                    tone: AppColors.tokens.textMuted
                }
                Button {
                    id: retry
                    objectName: "kds-board-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: boardCtl.body === "failed"
                    implicitHeight: KdsScale.current.s(44)
                    background: Rectangle {
                        color: retry.down ? AppColors.brandPale : "transparent"
                        border.color: AppColors.brand
                        border.width: 1
                    }
                    contentItem: KdsText {
                        text: L10n.current.tr("kds_retry")
                        textStyle: KdsType.button
                        tone: AppColors.brand
                        leftPadding: KdsScale.current.s(20)
                        rightPadding: KdsScale.current.s(20)
                    }
                    onClicked: boardCtl.retry()
                }
            }

            Flickable {
                id: columns
                objectName: "kds-board-columns"
                anchors.fill: parent
                anchors.rightMargin: allDayPanel.width
                visible: boardCtl.section === "orders" && boardCtl.body === "board"
                contentWidth: width
                contentHeight: boardCtl.contentHeight
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                pixelAligned: true
                ScrollBar.vertical: ScrollBar {}
                // Set, not bound: cards built for a new view can shorten the
                // board and move the view again while the first move is taken.
                onContentYChanged: boardCtl.viewTop = contentY

                // A lane of the screen's own colour under each column. The
                // software renderer repaints a background only where no card
                // covers it: under one board-wide background the columns'
                // staggered cards cut that into hundreds of pieces, and every
                // repaint built a clip table of megabytes for them. Per lane it
                // is a few pieces of its own column.
                Repeater {
                    model: boardCtl.columns
                    delegate: Rectangle {
                        required property int index
                        objectName: "kds-board-lane-" + index
                        x: boardCtl.columnX(index)
                        width: boardCtl.columnWidth
                        height: Math.max(columns.contentHeight, columns.height)
                        color: screen.color
                    }
                }

                // A slot per ticket; its card is built only near the view
                // (boardCtl.viewTop/viewHeight): a busy board then holds the
                // items of a few screens, not of every ticket.
                Repeater {
                    id: ticketRepeater
                    model: boardCtl.tickets
                    delegate: Loader {
                        id: slot
                        required property var model
                        readonly property string ticketId: model.orderId
                        // For the view probe: a ticket without a card is on the
                        // board all the same, scrolled out of sight.
                        readonly property bool offView: !active
                        readonly property string offViewKey: "kds-ticket-" + ticketId
                        visible: active
                        active: model.built
                        // Built ahead of the view, a piece between frames, so
                        // a scroll's frame does not pay for a card's hundred
                        // items; one needed in view (a jump, a card just
                        // placed) is finished at once.
                        asynchronous: !model.inView
                        // The cursor's ring and number reach over the neighbours.
                        z: keys.cursorVisible && keys.cursorId === ticketId ? 1 : 0
                        sourceComponent: SelectableOrderCard {
                            id: ticketCard
                            orderId: slot.ticketId
                            now: boardCtl.now
                            x: slot.model.cardX
                            y: slot.model.cardY
                            width: boardCtl.columnWidth
                            // Only the cards in view are drawn: a scrolled frame
                            // then paints a third of a 60-ticket board, not all of
                            // it. Hidden by opacity, not `visible`: a card coming
                            // into view then changes one item, not each of its
                            // hundred, which made the frames it entered on slow.
                            readonly property bool offView: y + height < columns.contentY
                                                            || y > columns.contentY + columns.height
                            opacity: offView ? 0 : 1
                            selectionActive: boardCtl.selectionActive
                            selected: slot.model.selected
                            cursor: keys.cursorVisible && keys.cursorId === slot.ticketId
                            highlighted: allDay.highlightKey !== "" && allDay.isHighlighted(slot.ticketId)
                            keyNumber: slot.model.keyNumber
                            statusMarks: KdsAppearance.statusMarks
                            expoInfo: screen.expo ? expoCtl.tickets[slot.ticketId] ?? null : null
                            // Heights from before it is laid out are not its own.
                            property bool laidOut: false
                            onHeightChanged: {
                                if (laidOut)
                                    boardCtl.setCardHeight(slot.ticketId, height)
                            }
                            Component.onCompleted: {
                                boardCtl.layOutNow(ticketCard)
                                laidOut = true
                                boardCtl.setCardHeight(slot.ticketId, height)
                            }
                            onLineTapped: (lineId) => screen.openLinePicker(slot.ticketId, lineId)
                            onHeaderTapped: screen.openOrderMenu(ticketCard.card.ticket)
                            onEnterSelection: boardCtl.enterSelection(slot.ticketId)
                            onToggleSelection: boardCtl.toggleSelection(slot.ticketId)
                            onCancelConfirmationRequested: screen.confirmCancel(ticketCard.card.ticket)
                        }
                    }
                }
            }

            // The items section, the line feed, exists only while it is shown.
            Loader {
                id: items
                objectName: "kds-board-items"
                anchors.fill: parent
                anchors.rightMargin: allDayPanel.width
                active: boardCtl.section === "items"
                sourceComponent: KdsItemsView {
                    onOpenRequested: (orderId, lineId) => screen.openLinePicker(orderId, lineId)
                }
            }

            // Beside the board rather than over it, so no ticket hides behind it.
            Loader {
                id: allDayPanel
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                width: allDay.open ? KdsScale.current.s(340) : 0
                active: allDay.open
                sourceComponent: KdsAllDayPanel { allDay: screen.allDay }
            }
        }

        KdsUndoBar {
            Layout.fillWidth: true
            undo: undoCtl
        }

        Loader {
            Layout.fillWidth: true
            Layout.preferredHeight: KdsScale.current.s(boardCtl.barHeight(screen.height))
            sourceComponent: boardCtl.selectionActive ? selectionBar : bottomBar
        }
    }

    Component {
        id: bottomBar
        KdsBottomBar {
            board: boardCtl
            onSettingsRequested: screen.openSettings()
            onHomeRequested: screen.homeRequested()
        }
    }
    Component {
        id: selectionBar
        KdsSelectionActionBar { board: boardCtl }
    }

    // The dialogs below the picker are built the first time they open: many
    // shifts never open some of them, and the board comes up sooner without.
    property KdsCancelOrderDialog cancelDialog: null
    property KdsTicketCard cancelTarget: null
    property KdsTechCardDialog techCard: null
    property KdsRecentDialog recentDialog: null

    function confirmCancel(ticket) {
        if (!cancelDialog)
            cancelDialog = cancelDialogComponent.createObject(screen) as KdsCancelOrderDialog
        cancelTarget = ticket
        cancelDialog.orderNumber = ticket.orderNumber
        cancelDialog.open()
    }
    function openTechCard(productName, productId) {
        if (!techCard)
            techCard = techCardComponent.createObject(screen) as KdsTechCardDialog
        techCard.showKdsTechCard(productName, productId)
    }
    function openRecent() {
        if (!recentDialog)
            recentDialog = recentDialogComponent.createObject(screen) as KdsRecentDialog
        recentDialog.open()
    }

    Component {
        id: cancelDialogComponent
        KdsCancelOrderDialog {
            parent: Overlay.overlay
            onAnswered: (yes) => {
                if (yes && screen.cancelTarget)
                    screen.cancelTarget.confirmCancel()
                screen.cancelTarget = null
            }
        }
    }
    Component {
        id: techCardComponent
        KdsTechCardDialog {}
    }
    Component {
        id: recentDialogComponent
        KdsRecentDialog {
            parent: Overlay.overlay
            undo: undoCtl
        }
    }

    KdsConfirmDialog {
        id: handOverDialog
        objectName: "kds-expo-handover-dialog"
        property string orderId
        parent: Overlay.overlay
        confirmLabel: L10n.current.tr("kds_expo_handover_yes")
        // The question is what a driver looks for: the dialog is no item.
        contentItem.objectName: "kds-expo-handover-question"
        onConfirmed: expoCtl.confirmHandOver(orderId)
    }

    function picker() {
        if (!statusPicker)
            statusPicker = statusPickerComponent.createObject(screen) as KdsStatusPickerDialog
        return statusPicker
    }
    Component {
        id: statusPickerComponent
        KdsStatusPickerDialog {}
    }

    KdsBoardToast {
        id: toast
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: KdsScale.current.s(14)
        anchors.rightMargin: KdsScale.current.s(14)
        anchors.bottomMargin: KdsScale.current.s(66)
    }
}
