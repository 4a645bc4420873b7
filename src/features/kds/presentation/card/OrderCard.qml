import QtQuick
import QtQuick.Layouts
import Kds

// One ticket: the band, the note, the line blocks, open cancellations and the
// footer. `interactive` false makes every control inert (selection mode).
Rectangle {
    id: cardRoot
    property alias orderId: ticket.orderId
    property alias now: ticket.now
    property bool interactive: true
    // Each line's status, and a late ticket's urgency, shown by a shape as
    // well as by colour.
    property bool statusMarks: false
    // The expo's view of this ticket (KdsExpoController.tickets), or null on a kitchen board.
    property var expoInfo: null
    readonly property alias ticket: ticket

    signal lineTapped(string lineId)
    signal headerTapped()
    signal longPressed()
    signal cancelConfirmationRequested()

    objectName: "kds-ticket-" + orderId
    color: AppColors.card
    border.color: AppColors.border
    border.width: 1
    // Whole pixels, as the board places cards on them.
    implicitHeight: Math.ceil(stack.implicitHeight) + 2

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
            statusMarks: cardRoot.statusMarks
            onTapped: cardRoot.headerTapped()
            onLongPressed: cardRoot.longPressed()
        }

        Loader {
            active: cardRoot.expoInfo !== null
            visible: active
            width: stack.width
            sourceComponent: KdsExpoProgressRow { info: cardRoot.expoInfo }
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

        // One item per block: a plain line draws its own rule above it.
        Repeater {
            model: ticket.blocks
            delegate: Loader {
                id: block
                required property var modelData
                width: stack.width
                sourceComponent: block.modelData.combo ? comboBlock : singleLine
                Component {
                    id: singleLine
                    OrderItemRow {
                        ruled: true
                        line: block.modelData.lines[0]
                        station: cardRoot.expoInfo ? cardRoot.expoInfo.lines[block.modelData.lines[0].id] ?? null : null
                        interactive: cardRoot.interactive
                        statusMarks: cardRoot.statusMarks
                        onTapped: (lineId) => cardRoot.lineTapped(lineId)
                        onLongPressed: cardRoot.longPressed()
                    }
                }
                Component {
                    id: comboBlock
                    Column {
                        Rectangle { width: parent.width; height: 1; color: AppColors.hairline }
                        Rectangle {
                            width: parent.width
                            color: AppColors.tokens.surfaceMuted
                            implicitHeight: comboColumn.implicitHeight
                            Rectangle { width: KdsScale.current.s(3); height: parent.height; color: AppColors.kds.comboBar }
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
                                        station: cardRoot.expoInfo ? cardRoot.expoInfo.lines[modelData.id] ?? null : null
                                        interactive: cardRoot.interactive
                                        statusMarks: cardRoot.statusMarks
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

    KdsExpoFrame {
        anchors.fill: parent
        visible: cardRoot.expoInfo !== null && cardRoot.expoInfo.allReady
    }
}
