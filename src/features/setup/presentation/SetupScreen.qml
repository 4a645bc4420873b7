import QtQuick
import QtQuick.Controls
import Kds

// Server setup: discovery cards or the manual form, the error, the links.
Item {
    id: screen
    objectName: "SetupScreen"
    property alias controller: controller

    SetupScreenController { id: controller }

    KdsEntryScaffold {
        anchors.fill: parent
        icon: "hub"
        title: L10n.current.tr("entry_setup_title")
        subtitle: L10n.current.tr("entry_setup_subtitle")

        KdsEntryCard {
            objectName: "kds-entry-setup-scanning"
            visible: controller.card === "scanning"
            icon: "wifi_tethering"
            title: L10n.current.tr("entry_scan_title")
            subtitle: L10n.current.tr("entry_scan_hint")
            leading: Component { KdsSpinner { size: KdsScale.current.s(30) } }
        }

        KdsEntryCard {
            objectName: "kds-entry-setup-found"
            visible: controller.card === "found"
            icon: "check_circle"
            title: L10n.current.tr("entry_found_title")
            action: Component {
                Column {
                    spacing: KdsScale.current.s(12)
                    Rectangle {
                        width: parent.width
                        height: KdsScale.current.s(44)
                        color: AppColors.tokens.surfaceRaised
                        border.color: AppColors.border
                        Row {
                            anchors { left: parent.left; leftMargin: KdsScale.current.s(12); verticalCenter: parent.verticalCenter }
                            spacing: KdsScale.current.s(10)
                            KdsIcon { name: "dns"; size: KdsScale.current.s(18); color: AppColors.tokens.textSecondary }
                            KdsText {
                                objectName: "kds-entry-setup-found-address"
                                textStyle: KdsType.tableCell
                                tone: AppColors.tokens.textPrimary
                                text: controller.foundLabel
                            }
                        }
                    }
                    KdsEntryButton {
                        objectName: "kds-entry-setup-connect"
                        width: parent.width
                        label: L10n.current.tr("entry_found_connect")
                        iconName: "bolt"
                        busy: controller.connecting
                        enabled: !controller.connecting
                        onClicked: controller.connectFound()
                    }
                }
            }
        }

        KdsEntryCard {
            objectName: "kds-entry-setup-notfound"
            visible: controller.card === "notFound"
            icon: "wifi_find"
            tone: AppColors.amber
            title: L10n.current.tr("entry_notfound_title")
            subtitle: L10n.current.tr("entry_notfound_hint")
        }

        KdsEntryCard {
            objectName: "kds-entry-setup-manual"
            visible: controller.card === "manual"
            icon: "edit"
            title: L10n.current.tr("entry_manual_title")
            action: Component {
                Column {
                    spacing: KdsScale.current.s(12)
                    KdsEntryField {
                        objectName: "kds-entry-setup-url"
                        width: parent.width
                        label: L10n.current.tr("entry_manual_url")
                        hint: L10n.current.tr("entry_manual_url_hint")
                        iconName: "link"
                        enabled: !controller.connecting
                        text: controller.address
                        onEdited: (value) => controller.address = value
                    }
                    KdsEntryField {
                        objectName: "kds-entry-setup-branch"
                        width: parent.width
                        label: L10n.current.tr("entry_manual_branch")
                        hint: L10n.current.tr("entry_manual_branch_hint")
                        iconName: "business"
                        enabled: !controller.connecting
                        text: controller.branch
                        onEdited: (value) => controller.branch = value
                    }
                    KdsEntryButton {
                        objectName: "kds-entry-setup-save"
                        width: parent.width
                        label: L10n.current.tr("entry_manual_save")
                        iconName: "arrow_forward"
                        busy: controller.connecting
                        enabled: !controller.connecting
                        onClicked: controller.saveManual()
                    }
                }
            }
        }

        KdsEntryError {
            objectName: "kds-entry-setup-error"
            visible: controller.hasError
            message: controller.error
        }

        Flow {
            width: parent.width
            spacing: KdsScale.current.s(10)
            // Centred rows: each row is as wide as its links.
            leftPadding: Math.max(0, (width - childrenWidth) / 2)
            readonly property real childrenWidth: controller.manual ? backLink.implicitWidth
                                                  : rescanLink.implicitWidth + manualLink.implicitWidth + spacing

            KdsEntryLink {
                id: backLink
                objectName: "kds-entry-setup-back-to-auto"
                visible: controller.manual
                label: L10n.current.tr("entry_back_to_auto")
                iconName: "arrow_back"
                enabled: !controller.connecting
                onClicked: controller.backToAutomatic()
            }
            KdsEntryLink {
                id: rescanLink
                objectName: "kds-entry-setup-rescan"
                visible: !controller.manual
                label: L10n.current.tr("entry_rescan")
                iconName: "refresh"
                enabled: controller.rescanEnabled
                onClicked: controller.scan(false)
            }
            KdsEntryLink {
                id: manualLink
                objectName: "kds-entry-setup-enter-manual"
                visible: !controller.manual
                label: L10n.current.tr("entry_manual_title")
                iconName: "keyboard"
                emphasized: controller.manualEmphasized
                enabled: !controller.connecting
                onClicked: controller.enterManual()
            }
        }
    }
}
