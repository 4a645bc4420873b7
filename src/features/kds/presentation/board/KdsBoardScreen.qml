pragma ComponentBehavior: Bound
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

    readonly property alias board: board
    color: AppColors.canvas

    KdsBoardScreenController {
        id: board
        boardWidth: body.width
        scale: KdsScale.scale
        onErrorRaised: (message) => toast.show(message, 3000)
        onBulkPartial: (ok, total) => toast.show(L10n.tr("kds_select_result_partial", { ok: ok, total: total }), 3000)
    }

    // Line taps and the header tap open the status pickers once they exist;
    // until then they lead nowhere.
    function openLinePicker(orderId, lineId) {}
    function openOrderMenu(card) {}
    // The settings dialog is not part of the board yet.
    function openSettings() {}

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        KdsStatusStrip {
            Layout.fillWidth: true
            board: board
        }
        KdsAlertStrip {
            Layout.fillWidth: true
            visible: board.stale
            message: board.staleText
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Orders: connecting, failed, empty or the columns.
            Column {
                objectName: "kds-board-connecting"
                visible: board.section === "orders" && board.body === "connecting"
                anchors.centerIn: parent
                spacing: KdsScale.s(16)
                KdsSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: KdsScale.s(40)
                    color: AppColors.brand
                    running: parent.visible
                }
                KdsText {
                    text: L10n.tr("kds_connecting")
                    textStyle: KdsType.emptyTitle
                    tone: AppColors.tokens.textPrimary
                }
            }

            Column {
                objectName: board.body === "failed" ? "kds-board-failed" : "kds-board-empty"
                visible: board.section === "orders" && (board.body === "failed" || board.body === "empty")
                anchors.centerIn: parent
                spacing: KdsScale.s(12)
                KdsGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: board.body === "failed" ? "wifi_off" : "done_all"
                    size: KdsScale.s(40)
                    color: board.body === "failed" ? "#DC2626" : "#94A3B8"
                }
                KdsText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: board.body === "failed" ? L10n.tr("kds_load_failed") : L10n.tr("no_orders")
                    textStyle: KdsType.emptyTitle
                    tone: AppColors.tokens.textPrimary
                }
                KdsText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: board.body === "empty"
                    text: L10n.tr("kds_empty_hint")
                    textStyle: KdsType.emptyHint
                    tone: AppColors.tokens.textMuted
                }
                Button {
                    id: retry
                    objectName: "kds-board-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: board.body === "failed"
                    implicitHeight: KdsScale.s(44)
                    background: Rectangle {
                        color: retry.down ? AppColors.brandPale : "transparent"
                        border.color: AppColors.brand
                        border.width: 1
                    }
                    contentItem: KdsText {
                        text: L10n.tr("kds_retry")
                        textStyle: KdsType.button
                        tone: AppColors.brand
                        leftPadding: KdsScale.s(20)
                        rightPadding: KdsScale.s(20)
                    }
                    onClicked: board.retry()
                }
            }

            Flickable {
                id: columns
                objectName: "kds-board-columns"
                anchors.fill: parent
                visible: board.section === "orders" && board.body === "board"
                contentWidth: width
                contentHeight: board.contentHeight
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                pixelAligned: true
                ScrollBar.vertical: ScrollBar {}

                Repeater {
                    model: board.tickets
                    delegate: SelectableOrderCard {
                        id: ticketCard
                        required property var model
                        readonly property string ticketId: model.orderId
                        readonly property int revision: board.placementRevision

                        orderId: ticketId
                        now: board.now
                        x: revision, board.xOf(ticketId)
                        y: revision, board.yOf(ticketId)
                        width: board.columnWidth
                        selectionActive: board.selectionActive
                        selected: board.selectedIds.indexOf(ticketId) >= 0
                        onHeightChanged: board.setCardHeight(ticketId, height)
                        Component.onCompleted: board.setCardHeight(ticketId, height)
                        onLineTapped: (lineId) => screen.openLinePicker(ticketId, lineId)
                        onHeaderTapped: screen.openOrderMenu(ticketCard.card)
                        onEnterSelection: board.enterSelection(ticketId)
                        onToggleSelection: board.toggleSelection(ticketId)
                        onCancelConfirmationRequested: {
                            cancelDialog.target = ticketCard.card.ticket
                            cancelDialog.orderNumber = ticketCard.card.ticket.orderNumber
                            cancelDialog.open()
                        }
                    }
                }
            }

            // The items section is the line feed, which is not part of the board yet.
            KdsText {
                objectName: "kds-board-items"
                visible: board.section === "items"
                anchors.centerIn: parent
                text: L10n.tr("kds_items_empty")
                textStyle: KdsType.emptyTitle
                tone: AppColors.tokens.textMuted
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.preferredHeight: KdsScale.s(board.barHeight(screen.height))
            sourceComponent: board.selectionActive ? selectionBar : bottomBar
        }
    }

    Component {
        id: bottomBar
        KdsBottomBar {
            board: board
            onSettingsRequested: screen.openSettings()
            onHomeRequested: screen.homeRequested()
        }
    }
    Component {
        id: selectionBar
        KdsSelectionActionBar { board: board }
    }

    KdsCancelOrderDialog {
        id: cancelDialog
        property KdsTicketCard target
        parent: Overlay.overlay
        onAnswered: (yes) => {
            if (yes && target)
                target.confirmCancel()
            target = null
        }
    }

    KdsBoardToast {
        id: toast
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: KdsScale.s(14)
        anchors.rightMargin: KdsScale.s(14)
        anchors.bottomMargin: KdsScale.s(66)
    }
}
