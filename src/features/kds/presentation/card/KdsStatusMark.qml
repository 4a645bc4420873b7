pragma ComponentBehavior: Bound
import QtQuick
import Kds

// The shape that tells a status apart without its colour: waiting an
// outline, cooking a half-filled disc, ready a tick, and a late ticket a disc
// with "!". Built of rectangles, so it stays crisp at any scale; drawn in
// `color`, with `cutColor` for what is cut out of the late disc.
Item {
    id: mark
    // A line status as on the wire ("PENDING", "COOKING", "READY", any letter
    // case), or "late" for a ticket past its target.
    property string status: "PENDING"
    property color color: "white"
    property color cutColor: "black"
    property real size: KdsScale.current.s(12)

    // "outline", "half", "tick" or "late".
    readonly property string shape: {
        const s = status.toUpperCase()
        return s === "LATE" ? "late" : s === "READY" ? "tick" : s === "COOKING" ? "half" : "outline"
    }
    readonly property real stroke: Math.max(1.5, size * 0.16)

    objectName: "kds-status-mark-" + shape
    implicitWidth: size
    implicitHeight: size

    // Waiting and cooking: a ring; cooking fills its left half as well.
    Rectangle {
        visible: mark.shape === "outline" || mark.shape === "half"
        width: mark.size
        height: mark.size
        radius: width / 2
        color: "transparent"
        border.width: mark.stroke
        border.color: mark.color
    }
    Item {
        visible: mark.shape === "half"
        width: mark.size / 2
        height: mark.size
        clip: true
        Rectangle {
            width: mark.size
            height: mark.size
            radius: width / 2
            color: mark.color
        }
    }

    // Ready: a tick of two rounded strokes.
    Repeater {
        model: mark.shape === "tick"
            ? [[0.12, 0.55, 0.40, 0.82], [0.40, 0.82, 0.90, 0.20]]
            : []
        delegate: Rectangle {
            required property var modelData
            readonly property real x1: modelData[0] * mark.size
            readonly property real y1: modelData[1] * mark.size
            readonly property real dx: (modelData[2] - modelData[0]) * mark.size
            readonly property real dy: (modelData[3] - modelData[1]) * mark.size
            x: x1
            y: y1 - height / 2
            width: Math.sqrt(dx * dx + dy * dy)
            height: mark.stroke * 1.15
            radius: height / 2
            color: mark.color
            antialiasing: true
            transformOrigin: Item.Left
            rotation: Math.atan2(dy, dx) * 180 / Math.PI
        }
    }

    // Late: a filled disc with "!" cut out of it.
    Rectangle {
        visible: mark.shape === "late"
        width: mark.size
        height: mark.size
        radius: width / 2
        color: mark.color
        Rectangle {
            x: (parent.width - width) / 2
            y: parent.height * 0.18
            width: mark.stroke
            height: parent.height * 0.42
            radius: width / 2
            color: mark.cutColor
        }
        Rectangle {
            x: (parent.width - width) / 2
            y: parent.height * 0.68
            width: mark.stroke * 1.1
            height: width
            radius: width / 2
            color: mark.cutColor
        }
    }
}
