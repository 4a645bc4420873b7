pragma ComponentBehavior: Bound
import QtQuick
import Kds

// The entry screens' backdrop: warm blurred orbs on a near-black base, the
// kitchen picture over them when it loads, and a dimming layer on top.
Item {
    id: backdrop
    objectName: "kitchenBackdrop"
    property url source: "qrc:/assets/images/login_background.webp"
    property real dim: 0.349
    readonly property bool imageShown: picture.status === Image.Ready

    // Orbs and their blur are made once per size, as plain pixels.
    KitchenOrbs {
        anchors.fill: parent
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
