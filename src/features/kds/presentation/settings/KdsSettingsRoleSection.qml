pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The screen role of this display and the chimes of the two extra roles.
ColumnLayout {
    id: section
    required property KdsSettingsController controller
    Layout.fillWidth: true
    spacing: KdsScale.current.s(6)

    KdsSettingsColumnTitle {
        Layout.topMargin: KdsScale.current.s(8)
        text: L10n.current.tr("set_role_title")
    }
    KdsSettingsChipRow {
        Repeater {
            model: ["kitchen", "expo", "customer"]
            delegate: KdsSettingsChip {
                required property string modelData
                objectName: "kds-settings-role-" + modelData
                label: L10n.current.tr("set_role_" + modelData)
                selected: section.controller.screenRole === modelData
                onTapped: section.controller.setScreenRole(modelData)
            }
        }
    }
    KdsSettingsHint {
        text: L10n.current.tr("set_role_hint_" + section.controller.screenRole)
    }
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
