pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The settings tab "Stations & statuses": the stations this screen shows, the
// line statuses it shows, and which statuses a line may be recalled from.
RowLayout {
    id: tab
    required property KdsSettingsController controller
    spacing: KdsScale.current.s(16)

    KdsSettingsColumn {
        title: L10n.current.tr("set_stations")
        KdsSpinner {
            objectName: "kds-settings-stations-loading"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: KdsScale.current.s(12)
            visible: tab.controller.stationsStatus === "loading"
            running: visible
            size: KdsScale.current.s(32)
            color: AppColors.brand
        }
        KdsSettingsHint {
            objectName: "kds-settings-stations-failed"
            visible: tab.controller.stationsStatus === "error"
            text: L10n.current.tr("set_stations_failed")
        }
        KdsSettingsChoiceTile {
            objectName: "kds-settings-station-all"
            visible: tab.controller.stationsStatus === "data"
            label: L10n.current.tr("set_all")
            selected: tab.controller.allStationsSelected
            onTapped: tab.controller.tapAllStations()
        }
        Repeater {
            model: tab.controller.stationTiles
            delegate: KdsSettingsChoiceTile {
                required property string key
                required property string value
                required label
                required square
                required count
                required selected
                objectName: key
                onTapped: tab.controller.toggleStation(value)
            }
        }
        KdsSettingsHint {
            objectName: "kds-settings-hint-dash"
            visible: tab.controller.showsDashHint
            text: L10n.current.tr("set_station_dash_hint")
        }
        KdsSettingsHint {
            objectName: "kds-settings-blocker"
            visible: tab.controller.noStation
            warning: true
            text: L10n.current.tr("set_pick_one_station")
        }
    }
    KdsSettingsColumn {
        title: L10n.current.tr("set_visible_statuses")
        Repeater {
            model: tab.controller.visibleStatusTiles
            delegate: KdsSettingsChoiceTile {
                required property string key
                required property string value
                required property string labelKey
                required count
                required selected
                objectName: key
                label: L10n.current.tr(labelKey)
                // The status's colour in the palette in force.
                square: AppColors.statusColors.ofStatus(value)
                onTapped: tab.controller.toggleVisibleStatus(value)
            }
        }
        KdsSettingsHint {
            objectName: "kds-settings-hint-statuses"
            visible: tab.controller.visibleStatusesEmpty
            text: L10n.current.tr("set_empty_means_all")
        }
    }
    KdsSettingsColumn {
        title: L10n.current.tr("set_recallable")
        Repeater {
            model: tab.controller.recallTiles
            delegate: KdsSettingsChoiceTile {
                required property string key
                required property string value
                required property string labelKey
                required icon
                required selected
                objectName: key
                label: L10n.current.tr(labelKey)
                onTapped: tab.controller.toggleRecallable(value)
            }
        }
        KdsSettingsHint {
            objectName: "kds-settings-hint-recall"
            visible: tab.controller.recallableEmpty
            text: L10n.current.tr("set_recall_none_hint")
        }
    }
}
