pragma ComponentBehavior: Bound
import QtQuick
import Kds

// A plain square tile of the picker's pad: neutral, selected or inert. Only an
// enabled tile reacts, with a short press shade.
Rectangle {
    id: tile
    // "neutral", "selected" or "inert".
    property string look: "neutral"
    property real minimumHeight: KdsScale.current.s(36)
    readonly property color foreground: look === "selected" ? "#166534"
                                        : look === "inert" ? "#A0AEC0" : "#334155"
    default property alias content: inner.data
    signal tapped()

    implicitHeight: Math.max(minimumHeight, inner.childrenRect.height)
    color: look === "selected" ? "#DCFCE7" : look === "inert" ? "#F8FAFC" : "#FFFFFF"
    border.width: 1
    border.color: look === "selected" ? AppColors.brand : "#CBD5E1"

    Item {
        id: inner
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        color: "#0F172A"
        opacity: press.pressed ? 0.12 : 0
    }
    MouseArea {
        id: press
        anchors.fill: parent
        enabled: tile.look !== "inert" && tile.enabled
        onClicked: tile.tapped()
        // Quick taps in a row arrive as double clicks; each is still a tap.
        onDoubleClicked: tile.tapped()
    }
}
