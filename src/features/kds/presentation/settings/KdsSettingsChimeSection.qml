pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The chimes of the expo and the guests' board, each on or off with its
// volume, like the alert sounds.
ColumnLayout {
    id: section
    required property KdsSettingsController controller
    Layout.fillWidth: true
    Layout.topMargin: KdsScale.current.s(8)
    spacing: KdsScale.current.s(6)

    Repeater {
        model: section.controller.chimeRows
        delegate: KdsSettingsSoundRow {
            onToggled: (value) => section.controller.toggleChime(value)
            onVolumeMoved: (value, volume) => section.controller.setChimeVolume(value, volume)
            onPlayed: (value) => section.controller.playChime(value)
        }
    }
}
