import QtQuick
import QtQuick.Controls
import Kds

// The primary action: filled brand green, white label; a spinner in place of
// the icon while busy.
AbstractButton {
    id: button
    property string label
    property string iconName
    property bool busy: false

    implicitHeight: KdsScale.current.s(52)
    implicitWidth: row.implicitWidth + KdsScale.current.s(40)
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        color: !button.enabled && !button.busy ? AppColors.alpha(AppColors.brand, 0.45)
             : button.pressed ? Qt.darker(AppColors.brand, 1.15) : AppColors.brand
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: KdsScale.current.s(10)
            Item {
                width: KdsScale.current.s(20)
                height: width
                anchors.verticalCenter: parent.verticalCenter
                KdsIcon {
                    anchors.centerIn: parent
                    visible: !button.busy
                    name: button.iconName
                    size: KdsScale.current.s(20)
                    color: "white"
                }
                KdsSpinner {
                    objectName: "kdsEntryButtonSpinner"
                    anchors.centerIn: parent
                    visible: button.busy
                    color: "white"
                    size: KdsScale.current.s(18)
                }
            }
            KdsText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: KdsType.button
                tone: "white"
                text: button.label
            }
        }
    }
}
