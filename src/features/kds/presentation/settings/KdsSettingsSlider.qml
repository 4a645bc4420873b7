pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// A slider of the settings dialog in steps of 0.05, with its value's text
// under it. moved() reports the finger's position; value is the edited one.
ColumnLayout {
    id: sliderBlock
    property alias from: slider.from
    property alias to: slider.to
    property real value
    property string label
    signal moved(real value)
    Layout.fillWidth: true
    spacing: KdsScale.current.s(2)
    Slider {
        id: slider
        Layout.fillWidth: true
        stepSize: 0.05
        snapMode: Slider.SnapAlways
        onMoved: sliderBlock.moved(value)
    }
    // Follows the edited value (Default moves it too), but not under the finger.
    Binding {
        target: slider
        property: "value"
        value: sliderBlock.value
        when: !slider.pressed
        restoreMode: Binding.RestoreNone
    }
    KdsText {
        Layout.alignment: Qt.AlignHCenter
        text: sliderBlock.label
        textStyle: KdsType.bodyStrong
        font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
        tone: "white"
    }
}
