import QtQuick
import QtQuick.Layouts
import Kds

// Frozen copy: the line row and card before they were made lean, the
// baseline bench_board_scroll measures the current ones against.

// One ticket: the band, the note, the line blocks, open cancellations and the
// footer. `interactive` false makes every control inert (selection mode).
Rectangle {
    id: cardRoot
    property alias orderId: ticket.orderId
    property alias now: ticket.now
    property bool interactive: true
    // The board sets it; the card of before had no marks.
    property bool statusMarks: false
    readonly property alias ticket: ticket

    signal lineTapped(string lineId)
    signal headerTapped()
    signal longPressed()
    signal cancelConfirmationRequested()

    objectName: "kds-ticket-" + orderId
    color: AppColors.card
    border.color: AppColors.border
    border.width: 1
    implicitHeight: stack.implicitHeight + 2

    KdsTicketCard {
        id: ticket
        onCancelConfirmationRequested: cardRoot.cancelConfirmationRequested()
    }

    // Long press on an empty part of the card starts selection as well.
    MouseArea {
        anchors.fill: parent
        enabled: cardRoot.interactive
        onPressAndHold: cardRoot.longPressed()
    }

    Item {
        objectName: "kds-ticket-surface"
        anchors.fill: parent
    }

    Column {
        id: stack
        x: 1
        y: 1
        width: cardRoot.width - 2

        OrderCardHeader {
            width: stack.width
            card: ticket
            interactive: cardRoot.interactive
            onTapped: cardRoot.headerTapped()
            onLongPressed: cardRoot.longPressed()
        }

        KdsText {
            objectName: "kds-ticket-note"
            visible: ticket.note !== ""
            width: stack.width
            leftPadding: KdsScale.current.s(10)
            rightPadding: KdsScale.current.s(10)
            topPadding: KdsScale.current.s(6)
            bottomPadding: KdsScale.current.s(6)
            text: ticket.note
            textStyle: KdsType.ticketMeta
            tone: AppColors.error
            color: AppColors.error
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.1
        }

        Repeater {
            model: ticket.blocks
            delegate: Column {
                id: block
                required property var modelData
                width: stack.width

                Rectangle { width: block.width; height: 1; color: AppColors.hairline }

                Loader {
                    width: block.width
                    sourceComponent: block.modelData.combo ? comboBlock : singleLine
                    Component {
                        id: singleLine
                        OrderItemRow {
                            line: block.modelData.lines[0]
                            interactive: cardRoot.interactive
                            onTapped: (lineId) => cardRoot.lineTapped(lineId)
                            onLongPressed: cardRoot.longPressed()
                        }
                    }
                    Component {
                        id: comboBlock
                        Rectangle {
                            color: AppColors.tokens.surfaceMuted
                            implicitHeight: comboColumn.implicitHeight
                            Rectangle { width: KdsScale.current.s(3); height: parent.height; color: "#94A3B8" }
                            Column {
                                id: comboColumn
                                x: KdsScale.current.s(3)
                                width: parent.width - KdsScale.current.s(3)
                                topPadding: KdsScale.current.s(4)
                                KdsText {
                                    objectName: "kds-combo-title-" + block.modelData.comboId
                                    leftPadding: KdsScale.current.s(10)
                                    text: block.modelData.title
                                    textStyle: KdsType.tag
                                    tone: AppColors.tokens.textSecondary
                                    font.weight: 600
                                }
                                Repeater {
                                    model: block.modelData.lines
                                    delegate: OrderItemRow {
                                        required property var modelData
                                        width: comboColumn.width
                                        line: modelData
                                        interactive: cardRoot.interactive
                                        onTapped: (lineId) => cardRoot.lineTapped(lineId)
                                        onLongPressed: cardRoot.longPressed()
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // The cancellation section and the footer are only built for the
        // tickets that show them: most tickets of a busy board have neither.
        Loader {
            active: ticket.cancellations.length > 0
            visible: active
            width: stack.width
            sourceComponent: Column {
                Rectangle {
                    width: parent.width
                    height: 1
                    color: AppColors.hairline
                }
                OrderStopSection {
                    width: parent.width
                    cancellations: ticket.cancellations
                    interactive: cardRoot.interactive
                    onAcknowledge: (id) => ticket.acknowledgeCancellation(id)
                }
            }
        }

        Loader {
            active: ticket.footer !== ""
            visible: active
            width: stack.width
            sourceComponent: OrderCardFooter {
                card: ticket
                interactive: cardRoot.interactive
            }
        }
    }
}
