import QtQuick
import QtQuick.Controls
import Kds

// PIN sign-in: dots, status area and keypad; or the picker of cooks when the
// PIN is shared. The keyboard works through the controller while shown.
Item {
    id: screen
    objectName: "LoginScreen"
    property alias controller: controller

    LoginScreenController {
        id: controller
        keyboardActive: screen.visible
    }

    KdsEntryScaffold {
        anchors.fill: parent
        icon: controller.pickerMode ? "groups" : "dialpad"
        title: controller.pickerMode ? L10n.current.tr("entry_pin_ambiguous_title") : L10n.current.tr("entry_pin_title")
        subtitle: controller.pickerMode ? L10n.current.tr("entry_pin_ambiguous_hint")
                                        : L10n.current.tr("entry_pin_hint", { count: String(controller.maxLength) })
        stripAction: Component {
            KdsStripButton {
                objectName: "kds-entry-server-button"
                label: L10n.current.tr("entry_server_btn")
                iconName: "dns"
                onClicked: changeServerDialog.open()
            }
        }

        Row {
            objectName: "kds-entry-pin-dots"
            visible: !controller.pickerMode
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: KdsScale.current.s(18)
            Repeater {
                model: controller.maxLength
                delegate: Rectangle {
                    required property int index
                    readonly property bool filled: index < controller.pinLength
                    objectName: "kds-entry-pin-dot-" + index
                    width: KdsScale.current.s(18)
                    height: width
                    radius: width / 2
                    color: !filled ? "transparent" : controller.hasMessage ? AppColors.error : AppColors.brand
                    border.width: filled ? 0 : 2
                    border.color: AppColors.tokens.textMuted
                }
            }
        }

        Flow {
            objectName: "kds-entry-pin-candidates"
            visible: controller.pickerMode
            width: parent.width
            spacing: KdsScale.current.s(12)
            readonly property real cardWidth: Math.floor((width - spacing) / 2)
            Repeater {
                model: controller.candidates
                delegate: Rectangle {
                    id: candidate
                    required property var modelData
                    required property int index
                    objectName: "kds-entry-pin-candidate-" + modelData.id
                    width: parent.cardWidth
                    height: KdsScale.current.s(128)
                    color: tap.pressed && !controller.busy ? AppColors.brandPale : AppColors.card
                    border.color: tap.pressed && !controller.busy ? AppColors.brand : AppColors.border
                    border.width: 1
                    opacity: controller.busy ? 0.6 : 1
                    Column {
                        anchors.centerIn: parent
                        width: parent.width - KdsScale.current.s(20)
                        spacing: KdsScale.current.s(8)
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: KdsScale.current.s(52)
                            height: width
                            radius: width / 2
                            color: AppColors.brandPale
                            KdsText {
                                anchors.centerIn: parent
                                textStyle: KdsType.emptyTitle
                                tone: AppColors.brand
                                text: candidate.modelData.initial
                            }
                        }
                        KdsText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            textStyle: KdsType.bodyStrong
                            tone: AppColors.tokens.textPrimary
                            text: candidate.modelData.name
                        }
                    }
                    TapHandler {
                        id: tap
                        enabled: !controller.busy
                        onTapped: controller.pickCandidate(candidate.index)
                    }
                }
            }
        }

        Item {
            objectName: "kds-entry-pin-status"
            width: parent.width
            height: KdsScale.current.s(58)
            KdsSpinner {
                anchors.centerIn: parent
                visible: controller.busy
                size: KdsScale.current.s(28)
            }
            KdsEntryError {
                objectName: "kds-entry-pin-message"
                anchors.verticalCenter: parent.verticalCenter
                visible: !controller.busy && controller.hasMessage
                message: controller.message
            }
        }

        Grid {
            objectName: "kds-entry-pin-keypad"
            visible: !controller.pickerMode
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: KdsScale.current.s(10)
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "back"]
                delegate: AbstractButton {
                    id: key
                    required property string modelData
                    objectName: "kds-entry-pin-key-" + modelData
                    width: KdsScale.current.s(92)
                    height: KdsScale.current.s(76)
                    enabled: !controller.busy
                    focusPolicy: Qt.NoFocus
                    background: Rectangle {
                        color: key.pressed ? AppColors.brandPale : AppColors.card
                        border.width: key.pressed ? 2 : 1
                        border.color: key.pressed ? AppColors.brand : AppColors.border
                    }
                    contentItem: Item {
                        KdsText {
                            anchors.centerIn: parent
                            visible: key.modelData !== "back"
                            textStyle: KdsType.navTimer
                            tone: !key.enabled ? AppColors.tokens.textMuted
                                : key.modelData === "C" ? AppColors.error : AppColors.tokens.textPrimary
                            text: key.modelData
                        }
                        KdsIcon {
                            anchors.centerIn: parent
                            visible: key.modelData === "back"
                            name: "backspace"
                            size: KdsScale.current.s(28)
                            color: key.enabled ? AppColors.tokens.textPrimary : AppColors.tokens.textMuted
                        }
                    }
                    onClicked: {
                        if (modelData === "C")
                            controller.clear()
                        else if (modelData === "back")
                            controller.backspace()
                        else
                            controller.addDigit(modelData)
                    }
                }
            }
        }

        KdsEntryLink {
            objectName: "kds-entry-pin-back"
            visible: controller.pickerMode
            anchors.horizontalCenter: parent.horizontalCenter
            label: L10n.current.tr("entry_back")
            iconName: "arrow_back"
            enabled: !controller.busy
            onClicked: controller.clear()
        }
    }

    KdsConfirmDialog {
        id: changeServerDialog
        objectName: "kds-entry-change-server-dialog"
        parent: Overlay.overlay
        title: L10n.current.tr("set_change_server")
        message: L10n.current.tr("set_change_server_msg")
        confirmLabel: L10n.current.tr("entry_server_change_confirm")
        onConfirmed: controller.changeServer()
    }
}
