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
            model: tab.controller.serviceModeTiles.length
            delegate: KdsSettingsChoiceTile {
                required property int index
                readonly property var tileData: tab.controller.serviceModeTiles[index] ?? ({})
                objectName: tileData.key ?? ""
                label: L10n.current.tr(tileData.labelKey ?? "")
                icon: tileData.icon ?? ""
                selected: tileData.selected ?? false
                onTapped: tab.controller.toggleServiceMode(tileData.value)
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
            model: tab.controller.detailTiles.length
            delegate: KdsSettingsChoiceTile {
                required property int index
                readonly property var tileData: tab.controller.detailTiles[index] ?? ({})
                objectName: tileData.key ?? ""
                label: L10n.current.tr(tileData.labelKey ?? "")
                selected: tileData.selected ?? false
                onTapped: tab.controller.toggleDetail(tileData.value)
            }
        }
    }
    KdsSettingsColumn {
        title: L10n.current.tr("set_item_sorting")
        Repeater {
            model: tab.controller.sortTiles.length
            delegate: KdsSettingsChoiceTile {
                required property int index
                readonly property var tileData: tab.controller.sortTiles[index] ?? ({})
                objectName: tileData.key ?? ""
                label: L10n.current.tr(tileData.labelKey ?? "")
                selected: tileData.selected ?? false
                onTapped: tab.controller.setItemSort(tileData.value)
            }
        }
        KdsSettingsChimeSection { controller: tab.controller }
    }
}
