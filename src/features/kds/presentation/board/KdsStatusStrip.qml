import QtQuick
import QtQuick.Layouts
import Kds

// The dark strip over the board: brand, date, clock and the connection dot.
Rectangle {
    id: strip
    required property KdsBoardScreenController board

    color: AppColors.tokens.chrome
    implicitHeight: KdsScale.current.s(34)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: KdsScale.current.s(14)
        anchors.rightMargin: KdsScale.current.s(14)
        spacing: KdsScale.current.s(12)
        KdsText {
            text: "Tarlon KDS"
            textStyle: KdsType.stripTitle
            tone: "white"
            font.pixelSize: Math.round(KdsScale.current.s(14))
            font.weight: 700
        }
        KdsText {
            objectName: "kds-strip-date"
            text: strip.board.dateText
            textStyle: KdsType.stripMeta
            tone: "#B3FFFFFF"
        }
        Item { Layout.fillWidth: true }
        KdsText {
            objectName: "kds-strip-time"
            text: strip.board.timeText
            textStyle: KdsType.stripTitle
            tone: "white"
            font.pixelSize: Math.round(KdsScale.current.s(16))
            font.weight: 700
        }
        Rectangle {
            objectName: "kds-strip-dot"
            readonly property bool green: strip.board.connected
            implicitWidth: KdsScale.current.s(10)
            implicitHeight: KdsScale.current.s(10)
            radius: width / 2
            color: green ? "#16A34A" : "#DC2626"
        }
    }
}
