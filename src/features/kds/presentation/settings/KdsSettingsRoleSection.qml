pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The screen role of this display: kitchen, expo or the guests' board.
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
}
