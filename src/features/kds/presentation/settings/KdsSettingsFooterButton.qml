pragma ComponentBehavior: Bound
import QtQuick
import Kds

// A button of the settings dialog's footer: outlined, or filled in the brand
// colour for the main action.
Rectangle {
    id: button
    property string label
    property bool filled: false
    signal tapped()
    implicitWidth: Math.max(KdsScale.current.s(110), buttonText.implicitWidth + 2 * KdsScale.current.s(20))
    implicitHeight: KdsScale.current.s(48)
    opacity: enabled ? 1 : 0.45
    color: filled ? (buttonArea.pressed ? Qt.darker(AppColors.brand, 1.15) : AppColors.brand)
                  : (buttonArea.pressed ? AppColors.kds.dialogPressed : "transparent")
    border.width: filled ? 0 : 1
    border.color: AppColors.kds.dialogButtonOutline
    KdsText {
        id: buttonText
        anchors.centerIn: parent
        text: button.label.toUpperCase()
        textStyle: KdsType.button
        font.pixelSize: Math.round(KdsType.button.pixelSize * 1.15)
        font.letterSpacing: 0.6
        tone: "white"
    }
    MouseArea {
        id: buttonArea
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.tapped()
    }
}
