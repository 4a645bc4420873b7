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
        opacity: wrapper.selectionActive && wrapper.selected ? 0.55 : 1.0
        onLineTapped: (lineId) => wrapper.lineTapped(lineId)
        onHeaderTapped: wrapper.headerTapped()
        onLongPressed: wrapper.enterSelection()
        onCancelConfirmationRequested: wrapper.cancelConfirmationRequested()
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
            color: wrapper.selected ? "#16A34A" : "white"
            border.color: wrapper.selected ? "#16A34A" : "#CBD5E1"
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
