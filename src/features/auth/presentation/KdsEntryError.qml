import QtQuick
import Kds

// An error box: pale red, red outline, icon and wrapping message.
Rectangle {
    id: box
    property string message

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(icon.height, text.implicitHeight) + 2 * KdsScale.current.s(12)
    color: AppColors.errorPale
    border.color: AppColors.error
    border.width: 1

    KdsIcon {
        id: icon
        anchors { left: parent.left; leftMargin: KdsScale.current.s(12); verticalCenter: parent.verticalCenter }
        name: "error_outline"
        size: KdsScale.current.s(20)
        color: AppColors.error
    }
    KdsText {
        id: text
        objectName: "kdsEntryErrorText"
        anchors { left: icon.right; leftMargin: KdsScale.current.s(10); right: parent.right; rightMargin: KdsScale.current.s(12); verticalCenter: parent.verticalCenter }
        wrapMode: Text.WordWrap
        textStyle: KdsType.caption
        tone: AppColors.error
        text: box.message
    }
}
