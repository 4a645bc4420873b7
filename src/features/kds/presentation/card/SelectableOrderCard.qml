import QtQuick
import Kds

// A ticket card that takes part in multi-selection. Outside selection a long
// press starts it with this ticket; inside, every control of the card is
// inert and any tap or long press toggles the ticket.
Item {
    id: wrapper
    property alias orderId: card.orderId
    property alias now: card.now
    property bool selectionActive: false
    property bool selected: false
    // The keyboard cursor is on this ticket.
    property bool cursor: false
    // The ticket holds the dish tapped in the all-day panel.
    property bool highlighted: false
    // 1 to 9: the key that puts the cursor here; 0 for none.
    property int keyNumber: 0
    // Status by shape as well as colour; always on the expo, where colour
    // carries readiness.
    property bool statusMarks: false
    // The expo's view of the ticket, or null on a kitchen board.
    property var expoInfo: null
    readonly property alias card: card

    signal lineTapped(string lineId)
    signal headerTapped()
    signal enterSelection()
    signal toggleSelection()
    signal cancelConfirmationRequested()

    implicitHeight: card.implicitHeight

    OrderCard {
        id: card
        width: wrapper.width
        interactive: !wrapper.selectionActive
        expoInfo: wrapper.expoInfo
        statusMarks: wrapper.statusMarks || wrapper.expoInfo !== null
        opacity: wrapper.selectionActive && wrapper.selected ? 0.55 : 1.0
        onLineTapped: (lineId) => wrapper.lineTapped(lineId)
        onHeaderTapped: wrapper.headerTapped()
        onLongPressed: wrapper.enterSelection()
        onCancelConfirmationRequested: wrapper.cancelConfirmationRequested()
    }

    Rectangle {
        objectName: "kds-ticket-highlight"
        anchors.fill: parent
        visible: wrapper.highlighted
        color: AppColors.alpha(AppColors.kds.ticketHighlight, 0.14)
        border.width: KdsScale.current.s(3)
        border.color: AppColors.kds.ticketHighlight
    }

    Rectangle {
        objectName: "kds-ticket-cursor"
        anchors.fill: parent
        anchors.margins: -KdsScale.current.s(6)
        visible: wrapper.cursor
        color: "transparent"
        border.width: KdsScale.current.s(5)
        border.color: AppColors.theme.primary
        // A dark line inside the ring keeps it apart from a green band.
        Rectangle {
            anchors.fill: parent
            anchors.margins: parent.border.width
            color: "transparent"
            border.width: Math.max(1, KdsScale.current.s(2))
            border.color: AppColors.tokens.chrome
        }
    }

    Rectangle {
        objectName: "kds-ticket-key"
        visible: wrapper.keyNumber > 0
        x: wrapper.width - width + KdsScale.current.s(6)
        y: -KdsScale.current.s(8)
        width: KdsScale.current.s(26)
        height: width
        color: AppColors.theme.primary
        KdsText {
            anchors.centerIn: parent
            text: String(wrapper.keyNumber)
            textStyle: KdsType.button
            tone: "white"
        }
    }

    MouseArea {
        objectName: "kds-ticket-select-area"
        anchors.fill: parent
        enabled: wrapper.selectionActive
        visible: enabled
        onClicked: wrapper.toggleSelection()
        onPressAndHold: wrapper.toggleSelection()
    }

    Loader {
        active: wrapper.selectionActive
        x: -KdsScale.current.s(8)
        y: -KdsScale.current.s(8)
        sourceComponent: Rectangle {
            objectName: "kds-ticket-select-mark"
            width: KdsScale.current.s(28)
            height: width
            radius: width / 2
            color: wrapper.selected ? AppColors.kds.success : "white"
            border.color: wrapper.selected ? AppColors.kds.success : AppColors.kds.controlOutline
            border.width: KdsScale.current.s(2)
            KdsGlyph {
                anchors.centerIn: parent
                visible: wrapper.selected
                name: "check"
                size: KdsScale.current.s(18)
                color: "white"
            }
        }
    }
}
