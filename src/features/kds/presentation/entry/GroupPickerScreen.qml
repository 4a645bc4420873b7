import QtQuick
import QtQuick.Controls
import Kds

// Station picker: the kitchen's stations to tick, and Confirm.
Item {
    id: screen
    objectName: "GroupPickerScreen"
    property alias controller: controller

    GroupPickerScreenController { id: controller }

    KdsEntryScaffold {
        anchors.fill: parent
        icon: "restaurant_menu"
        title: L10n.current.tr("entry_groups_title")
        subtitle: L10n.current.tr("entry_groups_subtitle")
        stripAction: Component {
            KdsStripButton {
                objectName: "kds-entry-logout-button"
                label: L10n.current.tr("entry_logout")
                iconName: "logout"
                enabled: !controller.saving
                onClicked: logoutDialog.open()
            }
        }

        KdsEntryCard {
            objectName: "kds-entry-groups-loading"
            visible: controller.body === "loading"
            title: L10n.current.tr("entry_groups_loading")
            subtitle: L10n.current.tr("entry_groups_loading_hint")
            leading: Component { KdsSpinner { size: KdsScale.current.s(30) } }
        }
        KdsEntryCard {
            objectName: "kds-entry-groups-error"
            visible: controller.body === "error"
            icon: "cloud_off"
            tone: AppColors.error
            title: L10n.current.tr("entry_groups_failed")
            subtitle: controller.error
            action: Component {
                KdsEntryLink {
                    objectName: "kds-entry-groups-retry"
                    label: L10n.current.tr("kds_retry")
                    iconName: "refresh"
                    emphasized: true
                    onClicked: controller.load()
                }
            }
        }
        KdsEntryCard {
            objectName: "kds-entry-groups-empty"
            visible: controller.body === "empty"
            icon: "group_off"
            tone: AppColors.amber
            title: L10n.current.tr("entry_groups_empty")
            subtitle: L10n.current.tr("entry_groups_empty_hint")
            action: Component {
                KdsEntryLink {
                    objectName: "kds-entry-groups-refresh"
                    label: L10n.current.tr("kds_menu_refresh")
                    iconName: "refresh"
                    onClicked: controller.load()
                }
            }
        }

        Rectangle {
            objectName: "kds-entry-groups-list"
            visible: controller.body === "list"
            width: parent.width
            height: tiles.implicitHeight + 2
            color: AppColors.card
            border.color: AppColors.border
            Column {
                id: tiles
                x: 1
                y: 1
                width: parent.width - 2
                Repeater {
                    model: controller.groups
                    delegate: Item {
                        id: tile
                        required property var modelData
                        required property int index
                        readonly property bool selected: controller.selectedIds.indexOf(modelData.id) >= 0
                        objectName: "kds-entry-groups-tile-" + modelData.id
                        width: tiles.width
                        height: KdsScale.current.s(56)
                        Rectangle {
                            anchors.fill: parent
                            color: tap.pressed ? AppColors.tokens.surfaceMuted : "transparent"
                        }
                        Rectangle {
                            visible: tile.index > 0
                            anchors { left: parent.left; right: parent.right; top: parent.top }
                            height: 1
                            color: AppColors.hairline
                        }
                        Rectangle {
                            id: dot
                            anchors { left: parent.left; leftMargin: KdsScale.current.s(16); verticalCenter: parent.verticalCenter }
                            width: KdsScale.current.s(14)
                            height: width
                            radius: width / 2
                            color: tile.modelData.color
                        }
                        KdsText {
                            anchors { left: dot.right; leftMargin: KdsScale.current.s(14); right: box.left; rightMargin: KdsScale.current.s(12); verticalCenter: parent.verticalCenter }
                            elide: Text.ElideRight
                            textStyle: KdsType.bodyStrong
                            tone: AppColors.tokens.textPrimary
                            text: tile.modelData.label
                        }
                        Rectangle {
                            id: box
                            objectName: "kds-entry-groups-check-" + tile.modelData.id
                            anchors { right: parent.right; rightMargin: KdsScale.current.s(16); verticalCenter: parent.verticalCenter }
                            width: KdsScale.current.s(24)
                            height: width
                            color: tile.selected ? AppColors.brand : "transparent"
                            border.width: 2
                            border.color: tile.selected ? AppColors.brand : AppColors.tokens.textMuted
                            Behavior on color { ColorAnimation { duration: 200 } }
                            Behavior on border.color { ColorAnimation { duration: 200 } }
                            KdsIcon {
                                anchors.centerIn: parent
                                name: "check"
                                size: KdsScale.current.s(18)
                                color: "white"
                                opacity: tile.selected ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 200 } }
                            }
                        }
                        TapHandler {
                            id: tap
                            onTapped: controller.toggle(tile.index)
                        }
                    }
                }
            }
        }

        KdsEntryError {
            objectName: "kds-entry-groups-save-error"
            visible: controller.inlineError
            message: controller.error
        }

        Column {
            objectName: "kds-entry-groups-footer"
            visible: controller.footerVisible
            width: parent.width
            spacing: KdsScale.current.s(12)
            KdsText {
                objectName: "kds-entry-groups-count"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: KdsType.caption
                tone: controller.selectedCount > 0 ? AppColors.brand : AppColors.tokens.textSecondary
                text: controller.selectedCount > 0 ? L10n.current.tr("entry_groups_selected", { count: String(controller.selectedCount) })
                                                    : L10n.current.tr("entry_groups_pick_one")
            }
            KdsEntryButton {
                objectName: "kds-entry-groups-confirm"
                width: parent.width
                label: controller.saving ? L10n.current.tr("entry_saving") : L10n.current.tr("entry_confirm")
                iconName: "check"
                busy: controller.saving
                enabled: controller.canConfirm
                onClicked: controller.confirm()
            }
        }
    }

    KdsConfirmDialog {
        id: logoutDialog
        objectName: "kds-entry-logout-dialog"
        parent: Overlay.overlay
        title: L10n.current.tr("entry_logout_title")
        message: L10n.current.tr("entry_logout_msg")
        confirmLabel: L10n.current.tr("entry_logout")
        onConfirmed: controller.signOut()
    }
}
