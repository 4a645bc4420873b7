pragma ComponentBehavior: Bound
import QtQuick
import Kds

// The plain tile of the dialogs: square corners, a fill and an outline, at
// least minimumHeight high, the content inside `spacing`, and a short press
// shade when it reacts. Styles:
//   "neutral"  white, light grey outline, slate content
//   "selected" pale green, green outline, dark green content
//   "inert"    off-white, light grey outline, grey content; never reacts
//   "mint"     a chosen settings tile: mint fill and outline, near-black content
//   "plain"    an open settings tile: white, near-black content
// Lengths are given unscaled. The tile takes its width from its user.
Rectangle {
    id: tile
    property string tileStyle: "neutral"
    property bool tappable: tileStyle !== "inert"
    property real minimumHeight: 36
    property real spacing: 0
    default property alias content: inner.data
    signal tapped()

    readonly property color foreground: tileStyle === "selected" ? AppColors.kds.tileSelectedContent
                                        : tileStyle === "inert" ? AppColors.kds.disabledContent
                                        : tileStyle === "neutral" ? AppColors.kds.tileNeutralContent : AppColors.kds.tileContent
    readonly property real padding: KdsScale.current.s(spacing)

    implicitHeight: Math.max(KdsScale.current.s(minimumHeight), inner.childrenRect.height + 2 * padding)
    color: tileStyle === "selected" ? AppColors.kds.tileSelectedFill : tileStyle === "inert" ? AppColors.kds.tileInertFill
         : tileStyle === "mint" ? AppColors.kds.tileChosen : AppColors.kds.controlFill
    border.width: 1
    border.color: tileStyle === "selected" ? AppColors.kds.success : tileStyle === "mint" ? AppColors.kds.tileChosen
                : tileStyle === "plain" ? AppColors.kds.controlFill : AppColors.kds.controlOutline

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: tile.padding
    }
    Rectangle {
        anchors.fill: parent
        color: AppColors.kds.controlPressShade
        opacity: press.pressed ? 0.12 : 0
    }
    MouseArea {
        id: press
        anchors.fill: parent
        enabled: tile.tappable && tile.tileStyle !== "inert" && tile.enabled
        onClicked: tile.tapped()
        // Quick taps in a row arrive as double clicks; each is still a tap.
        onDoubleClicked: tile.tapped()
    }
}
