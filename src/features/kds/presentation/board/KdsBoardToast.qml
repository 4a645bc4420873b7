import QtQuick
import Kds

// The red floating message of the board, shown for a few seconds.
Rectangle {
    id: toast
    property string message

    objectName: "kds-board-error"
    visible: opacity > 0
    opacity: 0
    color: AppColors.error
    implicitHeight: label.implicitHeight + KdsScale.current.s(24)

    function show(text, duration) {
        message = text
        hideTimer.interval = duration
        opacity = 1
        hideTimer.restart()
    }

    Behavior on opacity { NumberAnimation { duration: 150 } }

    KdsText {
        id: label
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: KdsScale.current.s(16)
        anchors.rightMargin: KdsScale.current.s(16)
        text: toast.message
        textStyle: KdsType.body
        tone: "white"
        color: "white"
        wrapMode: Text.Wrap
    }
    Timer {
        id: hideTimer
        onTriggered: toast.opacity = 0
    }
}
