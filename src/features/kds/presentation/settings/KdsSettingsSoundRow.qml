pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// One sound of the dialog (an alert or a role chime), a row of a
// KdsSoundRowModel: on or off, its volume, and a Play to hear it.
ColumnLayout {
    id: soundRow
    required property string key
    required property string value
    required property string labelKey
    required property bool soundEnabled
    required property real volume
    signal toggled(string value)
    signal volumeMoved(string value, real volume)
    signal played(string value)
    Layout.fillWidth: true
    spacing: KdsScale.current.s(2)

    KdsSettingsChip {
        objectName: soundRow.key
        Layout.fillWidth: true
        label: L10n.current.tr(soundRow.labelKey)
        selected: soundRow.soundEnabled
        onTapped: soundRow.toggled(soundRow.value)
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: KdsScale.current.s(8)
        KdsSettingsSlider {
            objectName: soundRow.key + "-volume"
            enabled: soundRow.soundEnabled
            opacity: enabled ? 1.0 : 0.4
            from: 0
            to: 1
            value: soundRow.volume
            label: Math.round(soundRow.volume * 100) + "%"
            onMoved: (volume) => soundRow.volumeMoved(soundRow.value, volume)
        }
        KdsSettingsChip {
            objectName: soundRow.key + "-play"
            Layout.alignment: Qt.AlignTop
            label: "▶"
            onTapped: soundRow.played(soundRow.value)
        }
    }
}
