pragma ComponentBehavior: Bound
import QtQuick
import Kds

// A choice of the appearance tab, in the selected and neutral tile styles.
KdsTile {
    id: chip
    property string label
    property bool selected: false
    minimumHeight: 44
    tileStyle: selected ? "selected" : "neutral"
    implicitWidth: Math.max(KdsScale.current.s(72), chipText.implicitWidth + 2 * KdsScale.current.s(16))
    KdsText {
        id: chipText
        anchors.centerIn: parent
        text: chip.label
        textStyle: KdsType.bodyStrong
        font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
        tone: chip.foreground
    }
}
