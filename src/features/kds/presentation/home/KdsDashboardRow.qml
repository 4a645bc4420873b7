import QtQuick
import QtQuick.Layouts
import Kds

// One tappable dashboard row: a label and, when shown, a count at the right.
Item {
    id: row
    property string label
    property int count: 0
    property bool showCount: false
    property color countColor: AppColors.tokens.textPrimary
    property real rowHeight: 96
    property bool lastInSection: false
    signal tapped()

    implicitHeight: KdsScale.current.s(rowHeight)
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        color: area.pressed ? AppColors.alpha(AppColors.tokens.textPrimary, 0.10)
             : area.containsMouse ? AppColors.alpha(AppColors.tokens.textPrimary, 0.04)
             : AppColors.card
    }
    KdsDashboardRowBorder { anchors.fill: parent }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: KdsScale.current.s(24)
        anchors.rightMargin: KdsScale.current.s(24)
        spacing: KdsScale.current.s(12)
        KdsText {
            Layout.fillWidth: true
            text: row.label
            textStyle: KdsType.modalTitle
            tone: AppColors.tokens.textPrimary
            font.pixelSize: Math.round(KdsScale.current.s(20))
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        KdsText {
            objectName: row.objectName + "Count"
            visible: row.showCount
            text: row.count
            textStyle: KdsType.button
            tone: row.countColor
            font.weight: 700
            font.pixelSize: Math.round(KdsScale.current.s(34))
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
