import QtQuick
import QtQuick.Layouts
import Kds

// The coloured band on top of a ticket: service mode, channel, timer or
// number, late additions, the meta row and the stop reason. The whole band
// opens the ticket menu.
Rectangle {
    id: band
    required property KdsTicketCard card
    property bool interactive: true
    // A late ticket carries a mark beside its colour.
    property bool statusMarks: false
    signal tapped()
    signal longPressed()

    objectName: "kds-ticket-band"
    color: AppColors.statusColors.ofBand(card.bandTone)
    implicitHeight: Math.max(KdsScale.current.s(34), rows.implicitHeight + KdsScale.current.s(12))

    MouseArea {
        anchors.fill: parent
        enabled: band.interactive
        onClicked: band.tapped()
        onPressAndHold: band.longPressed()
    }

    ColumnLayout {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: KdsScale.current.s(10)
        anchors.rightMargin: KdsScale.current.s(10)
        spacing: KdsScale.current.s(3)

        RowLayout {
            Layout.fillWidth: true
            spacing: KdsScale.current.s(8)

            Loader {
                active: band.statusMarks && band.card.bandTone === "late"
                visible: active
                sourceComponent: KdsStatusMark {
                    status: "late"
                    size: KdsScale.current.s(17)
                    color: "white"
                    cutColor: band.color
                }
            }
            KdsGlyph {
                name: band.card.serviceIcon
                size: KdsScale.current.s(17)
                color: "white"
            }
            Rectangle {
                objectName: "kds-ticket-source"
                visible: band.card.sourceLabel !== ""
                color: "white"
                implicitWidth: sourceText.implicitWidth + KdsScale.current.s(10)
                implicitHeight: sourceText.implicitHeight + KdsScale.current.s(4)
                KdsText {
                    id: sourceText
                    anchors.centerIn: parent
                    text: band.card.sourceLabel
                    textStyle: KdsType.tag
                    tone: band.color
                    font.weight: 600
                }
            }
            KdsText {
                objectName: band.card.complete ? "kds-ticket-number" : "kds-ticket-countdown"
                Layout.fillWidth: true
                text: band.card.complete ? band.card.numberText : band.card.timerText
                textStyle: KdsType.ticketNumber
                tone: "white"
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "kds-ticket-added"
                visible: band.card.addedCount > 0
                color: "white"
                implicitWidth: addedText.implicitWidth + KdsScale.current.s(10)
                implicitHeight: addedText.implicitHeight + KdsScale.current.s(4)
                KdsText {
                    id: addedText
                    anchors.centerIn: parent
                    text: band.card.addedText
                    textStyle: KdsType.tag
                    tone: band.color
                    font.weight: 600
                }
            }
            KdsText {
                objectName: "kds-ticket-number-small"
                visible: !band.card.complete
                text: band.card.numberText
                textStyle: KdsType.ticketTimer
                tone: "white"
                color: "white"
            }
        }

        RowLayout {
            id: metaRow
            Layout.fillWidth: true
            visible: band.card.hasMetaRow
            // The meta line keeps two shares of the free width, filled or not.
            readonly property real shares: Math.max(0, band.width - KdsScale.current.s(20) - (progress.visible ? progress.implicitWidth + spacing : 0) - spacing)
            spacing: KdsScale.current.s(8)

            KdsText {
                objectName: "kds-ticket-meta"
                Layout.fillWidth: true
                Layout.preferredWidth: metaRow.shares * 2 / 3
                Layout.maximumWidth: metaRow.shares * 2 / 3
                text: band.card.metaText
                textStyle: KdsType.ticketMeta
                tone: "white"
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            KdsText {
                id: progress
                objectName: "kds-ticket-progress"
                visible: band.card.progressText !== ""
                text: band.card.progressText
                textStyle: KdsType.ticketMeta
                tone: "white"
                color: "white"
                maximumLineCount: 1
            }
            KdsText {
                objectName: "kds-ticket-waiter"
                visible: band.card.waiterText !== ""
                Layout.fillWidth: true
                Layout.preferredWidth: metaRow.shares / 3
                Layout.maximumWidth: metaRow.shares / 3
                horizontalAlignment: Text.AlignRight
                text: band.card.waiterText
                textStyle: KdsType.ticketMeta
                tone: "white"
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        KdsText {
            objectName: "kds-ticket-stop-reason"
            Layout.fillWidth: true
            visible: band.card.stopReason !== ""
            text: band.card.stopReason
            textStyle: KdsType.ticketMeta
            tone: "white"
            color: "white"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.0
        }
    }
}
