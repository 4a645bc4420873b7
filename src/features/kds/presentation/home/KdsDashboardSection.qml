import QtQuick
import Kds

// A dashboard card: a coloured header (a title or its own content) over
// stacked rows that share their outlines.
Column {
    id: section
    property string title
    property color color: AppColors.kds.dashboardHeader
    property real headerHeight: 60
    property real rowHeight: 96
    property Component headerContent
    default property alias rows: rowColumn.data

    Rectangle {
        width: section.width
        height: KdsScale.current.s(section.headerHeight)
        color: section.color
        KdsText {
            visible: !section.headerContent
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: KdsScale.current.s(20)
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            textStyle: KdsType.modalTitle
            tone: "white"
            color: "white"
            font.weight: 700
            font.letterSpacing: KdsScale.current.s(1.2)
            elide: Text.ElideRight
        }
        Loader {
            anchors.fill: parent
            sourceComponent: section.headerContent
        }
    }
    Column {
        id: rowColumn
        width: section.width
        // Rows learn their height and whether they close the section.
        onChildrenChanged: section.inform()
        Component.onCompleted: section.inform()
    }

    function inform() {
        for (let i = 0; i < rowColumn.children.length; ++i) {
            const row = rowColumn.children[i]
            row.width = Qt.binding(() => section.width)
            if (row.rowHeight !== undefined)
                row.rowHeight = Qt.binding(() => section.rowHeight)
            if (row.lastInSection !== undefined)
                row.lastInSection = (i === rowColumn.children.length - 1)
        }
    }
}
