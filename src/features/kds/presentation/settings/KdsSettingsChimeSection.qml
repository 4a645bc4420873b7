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
        delegate: ColumnLayout {
            id: chimeRow
            required property var modelData
            Layout.fillWidth: true
            spacing: KdsScale.current.s(2)
            KdsSettingsChip {
                objectName: chimeRow.modelData.key
                Layout.fillWidth: true
                label: L10n.current.tr(chimeRow.modelData.labelKey)
                selected: chimeRow.modelData.enabled
                onTapped: section.controller.toggleChime(chimeRow.modelData.value)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: KdsScale.current.s(8)
                KdsSettingsSlider {
                    objectName: chimeRow.modelData.key + "-volume"
                    enabled: chimeRow.modelData.enabled
                    opacity: enabled ? 1.0 : 0.4
                    from: 0
                    to: 1
                    value: chimeRow.modelData.volume
                    label: Math.round(chimeRow.modelData.volume * 100) + "%"
                    onMoved: (value) => section.controller.setChimeVolume(chimeRow.modelData.value, value)
                }
                KdsSettingsChip {
                    objectName: chimeRow.modelData.key + "-play"
                    Layout.alignment: Qt.AlignTop
                    label: "▶"
                    onTapped: section.controller.playChime(chimeRow.modelData.value)
                }
            }
        }
    }
}
