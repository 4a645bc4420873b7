pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The settings tab "Order management": service modes, the details a ticket
// shows, and how its lines are sorted; the screen role and its chimes.
RowLayout {
    id: tab
    required property KdsSettingsController controller
    spacing: KdsScale.current.s(16)

    KdsSettingsColumn {
        title: L10n.current.tr("set_service_mode")
        Repeater {
            model: tab.controller.serviceModeTiles
            delegate: KdsSettingsChoiceTile {
                required property string key
                required property string value
                required property string labelKey
                required icon
                required selected
                objectName: key
                label: L10n.current.tr(labelKey)
                onTapped: tab.controller.toggleServiceMode(value)
            }
        }
        KdsSettingsHint {
            objectName: "kds-settings-hint-modes"
            visible: tab.controller.serviceModesEmpty
            text: L10n.current.tr("set_empty_means_all")
        }
        KdsSettingsRoleSection { controller: tab.controller }
    }
    KdsSettingsColumn {
        title: L10n.current.tr("set_order_details")
        Repeater {
            model: tab.controller.detailTiles
            delegate: KdsSettingsChoiceTile {
                required property string key
                required property string value
                required property string labelKey
                required selected
                objectName: key
                label: L10n.current.tr(labelKey)
                onTapped: tab.controller.toggleDetail(value)
            }
        }
    }
    KdsSettingsColumn {
        title: L10n.current.tr("set_item_sorting")
        Repeater {
            model: tab.controller.sortTiles
            delegate: KdsSettingsChoiceTile {
                required property string key
                required property string value
                required property string labelKey
                required selected
                objectName: key
                label: L10n.current.tr(labelKey)
                onTapped: tab.controller.setItemSort(value)
            }
        }
        KdsSettingsChimeSection { controller: tab.controller }
    }
}
