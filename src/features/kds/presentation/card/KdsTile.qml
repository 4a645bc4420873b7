import QtQuick
import Kds

// The plain tile of the dialogs: square corners, a fill and an outline, and
// press feedback when it has a tap action. Styles: "neutral", "selected",
// "inert".
Rectangle {
    id: tile
    property string tileStyle: "neutral"
    property bool tappable: false
    property real minimumHeight: 48
    property real spacing: 8
    default property alias content: inner.data
    signal tapped()

    readonly property color foreground: tileStyle === "selected" ? "#166534"
        : tileStyle === "inert" ? "#94A3B8" : "#334155"

    color: tileStyle === "selected" ? "#DCFCE7" : tileStyle === "inert" ? "#F8FAFC" : "#FFFFFF"
    border.color: tileStyle === "selected" ? "#16A34A" : "#E2E8F0"
    border.width: 1
    implicitHeight: Math.max(KdsScale.current.s(minimumHeight), inner.childrenRect.height + 2 * KdsScale.current.s(spacing))

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: KdsScale.current.s(tile.spacing)
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: area.pressed ? 0.08 : 0
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: tile.tappable
        onClicked: tile.tapped()
    }
}
