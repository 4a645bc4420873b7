import QtQuick
import QtQuick.Controls
import Kds

// A secondary, outlined action.
AbstractButton {
    id: link
    property string label
    property string iconName
    property bool emphasized: false

    readonly property color ink: !enabled ? AppColors.tokens.textMuted
                                 : emphasized ? AppColors.brand : AppColors.tokens.textSecondary

    implicitHeight: KdsScale.current.s(42)
    implicitWidth: row.implicitWidth + KdsScale.current.s(28)
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        color: !link.enabled ? "transparent"
             : link.emphasized ? AppColors.brandPale
             : link.pressed ? AppColors.tokens.surfaceMuted : AppColors.card
        border.width: 1
        border.color: link.emphasized ? AppColors.brand : AppColors.border
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: KdsScale.current.s(8)
            KdsIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: link.iconName
                size: KdsScale.current.s(18)
                color: link.ink
            }
            KdsText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: KdsType.button
                tone: link.ink
                text: link.label
            }
        }
    }
}
