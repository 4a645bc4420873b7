import QtQuick
import QtQuick.Layouts
import Kds

// Shown while the board data is stale: when the last good data came.
Rectangle {
    id: alert
    required property string message

    objectName: "kds-alert-strip"
    color: AppColors.kds.alertStrip
    implicitHeight: KdsScale.current.s(32)

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 2; color: AppColors.error }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: KdsScale.current.s(14)
        anchors.rightMargin: KdsScale.current.s(14)
        spacing: KdsScale.current.s(8)
        KdsGlyph { name: "wifi_off"; size: KdsScale.current.s(18); color: AppColors.error }
        KdsText {
            Layout.fillWidth: true
            text: alert.message
            textStyle: KdsType.caption
            tone: AppColors.error
            font.weight: 600
            font.pixelSize: Math.round(KdsScale.current.s(14))
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
