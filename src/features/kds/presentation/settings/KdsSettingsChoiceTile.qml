pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// A choice of the first two settings tabs: mint when chosen, white otherwise,
// with an optional leading icon or colour square and a count at its right end.
KdsTile {
    id: choice
    property string label
    property string icon
    // Transparent: no square.
    property color square: "transparent"
    property string count
    property bool selected: false
    Layout.fillWidth: true
    minimumHeight: 44
    spacing: 12
    tileStyle: selected ? "mint" : "plain"
    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: KdsScale.current.s(10)
        KdsGlyph {
            visible: choice.icon.length > 0
            name: choice.icon
            size: KdsScale.current.s(20)
            color: choice.foreground
        }
        Rectangle {
            visible: choice.square.a > 0
            implicitWidth: KdsScale.current.s(10)
            implicitHeight: KdsScale.current.s(10)
            color: choice.square
        }
        KdsText {
            Layout.fillWidth: true
            text: choice.label
            textStyle: KdsType.bodyStrong
            font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
            tone: choice.foreground
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        KdsText {
            visible: choice.count.length > 0
            text: choice.count
            textStyle: KdsType.bodyStrong
            font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
            tone: choice.foreground
        }
    }
}
