pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Kds

// The entry screens' backdrop: warm blurred orbs on a near-black base, the
// kitchen picture over them when it loads, and a dimming layer on top.
Item {
    id: backdrop
    objectName: "kitchenBackdrop"
    property url source: "qrc:/assets/images/login_background.webp"
    property real dim: 0.349
    readonly property bool imageShown: picture.status === Image.Ready

    Rectangle {
        anchors.fill: parent
        color: "#0c0a09"
    }

    Item {
        id: orbs
        anchors.fill: parent
        visible: false
        readonly property real unit: Math.max(width, height)
        Repeater {
            // x, y: centre as a share of the area; r: radius as a share of its longer side.
            model: [
                { x: 0.10, y: 0.18, r: 0.26, c: "#f97316" },
                { x: 0.34, y: 0.08, r: 0.20, c: "#f59e0b" },
                { x: 0.62, y: 0.16, r: 0.24, c: "#ea580c" },
                { x: 0.90, y: 0.12, r: 0.22, c: "#fbbf24" },
                { x: 0.20, y: 0.62, r: 0.28, c: "#dc2626" },
                { x: 0.50, y: 0.50, r: 0.22, c: "#f59e0b" },
                { x: 0.78, y: 0.58, r: 0.26, c: "#b91c1c" },
                { x: 0.95, y: 0.88, r: 0.20, c: "#f97316" },
                { x: 0.06, y: 0.95, r: 0.22, c: "#fb923c" },
                { x: 0.45, y: 0.92, r: 0.24, c: "#d97706" },
                { x: 0.70, y: 0.86, r: 0.16, c: "#0d9488" }
            ]
            delegate: RadialGradient {
                required property var modelData
                width: modelData.r * orbs.unit * 2
                height: width
                x: modelData.x * orbs.width - width / 2
                y: modelData.y * orbs.height - height / 2
                gradient: Gradient {
                    GradientStop { position: 0.0; color: AppColors.alpha(modelData.c, 0.55) }
                    GradientStop { position: 0.5; color: AppColors.alpha(modelData.c, 0.0) }
                }
            }
        }
    }

    FastBlur {
        anchors.fill: parent
        source: orbs
        radius: 64
        cached: true
    }

    Image {
        id: picture
        objectName: "kitchenBackdropImage"
        anchors.fill: parent
        source: backdrop.source
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.min(1920, Math.max(1, backdrop.width))
        asynchronous: true
        cache: true
        visible: status === Image.Ready
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: backdrop.dim
    }
}
