import QtQuick
import Kds

// One order number on the guests' board. A ready number carries a tick as
// well as its colour; the newest ready one is filled for a few seconds.
Rectangle {
    id: tile
    required property string orderId
    required property string number
    property bool isReady: false
    property bool highlighted: false
    // Sized for reading from five metres at 1920×1080.
    property real numberSize: 120

    objectName: (isReady ? "kds-customer-ready-" : "kds-customer-preparing-") + number
    color: highlighted ? AppColors.kds.success : "transparent"
    border.width: highlighted ? 0 : (isReady ? KdsScale.current.s(3) : 0)
    border.color: AppColors.kds.success
    implicitWidth: label.implicitWidth + tile.numberSize * 0.4
    implicitHeight: label.implicitHeight + tile.numberSize * 0.12

    SequentialAnimation on scale {
        running: tile.highlighted
        loops: Animation.Infinite
        NumberAnimation { from: 1.0; to: 1.08; duration: 500; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1.08; to: 1.0; duration: 500; easing.type: Easing.InOutQuad }
    }

    KdsText {
        id: label
        anchors.centerIn: parent
        text: (tile.isReady ? "✓ " : "") + tile.number
        textStyle: KdsType.ticketNumber
        tone: tile.highlighted ? "white" : (tile.isReady ? AppColors.kds.success : AppColors.tokens.textSecondary)
        color: tile.highlighted ? "white" : (tile.isReady ? AppColors.kds.success : AppColors.tokens.textSecondary)
        font.pixelSize: Math.round(tile.numberSize)
        font.weight: tile.isReady ? 800 : 600
    }
}
