import QtQuick
import QtQuick.Controls
import Kds

// One key of the PIN pad: a digit, "⌫" or "OK" (filled).
AbstractButton {
    id: key
    required property string label

    objectName: "kds-customer-pin-key-" + (label === "⌫" ? "back" : label.toLowerCase())
    implicitWidth: KdsScale.current.s(72)
    implicitHeight: KdsScale.current.s(56)
    background: Rectangle {
        color: key.label === "OK" ? (key.down ? Qt.darker(AppColors.brand, 1.15) : AppColors.brand)
                                  : (key.down ? AppColors.tokens.surfaceMuted : AppColors.card)
        border.color: AppColors.border
        border.width: 1
    }
    contentItem: KdsText {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: key.label
        textStyle: KdsType.bodyStrong
        tone: key.label === "OK" ? "white" : AppColors.tokens.textPrimary
        font.pixelSize: Math.round(KdsScale.current.s(22))
    }
}
