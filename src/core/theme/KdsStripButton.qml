import QtQuick
import QtQuick.Controls
import Kds

// A flat outlined button of the entry strip (server, sign-out).
AbstractButton {
    id: stripButton
    property string label
    property string iconName

    implicitHeight: KdsScale.current.s(34)
    implicitWidth: row.implicitWidth + KdsScale.current.s(22)
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        color: stripButton.pressed ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.32)
        border.width: 1
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: KdsScale.current.s(6)
            KdsIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: stripButton.iconName
                size: KdsScale.current.s(16)
                color: "white"
            }
            KdsText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: KdsType.navLabel
                tone: "white"
                text: stripButton.label
            }
        }
    }
}
