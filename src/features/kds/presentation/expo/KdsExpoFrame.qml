import QtQuick
import Kds

// The strong frame of an all-ready ticket on the expo, drawn over the card
// so no band or line covers it.
Rectangle {
    objectName: "kds-expo-ready-frame"
    color: "transparent"
    border.width: KdsScale.current.s(5)
    border.color: AppColors.kds.success
}
