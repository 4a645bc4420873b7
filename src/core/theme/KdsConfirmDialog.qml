import QtQuick
import QtQuick.Controls
import Kds

// A modal question with a refusing text button and a confirming filled one.
// Closing it any other way is a refusal.
Dialog {
    id: dialog
    property string message
    property string confirmLabel
    signal confirmed()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(KdsScale.current.s(440), (parent ? parent.width : 440) - KdsScale.current.s(32))
    padding: KdsScale.current.s(22)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: AppColors.tokens.surface
        border.color: AppColors.border
        border.width: 1
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    header: KdsText {
        padding: KdsScale.current.s(22)
        bottomPadding: 0
        textStyle: KdsType.modalTitle
        tone: AppColors.tokens.textPrimary
        text: dialog.title
    }
    contentItem: KdsText {
        wrapMode: Text.WordWrap
        textStyle: KdsType.body
        tone: AppColors.tokens.textSecondary
        text: dialog.message
    }
    footer: Item {
        implicitHeight: buttons.implicitHeight + KdsScale.current.s(22)
        Row {
            id: buttons
            anchors { right: parent.right; rightMargin: KdsScale.current.s(22); top: parent.top }
            spacing: KdsScale.current.s(10)
            AbstractButton {
                objectName: "kdsConfirmCancel"
                implicitHeight: KdsScale.current.s(42)
                implicitWidth: cancelText.implicitWidth + KdsScale.current.s(28)
                background: Rectangle { color: parent.pressed ? AppColors.tokens.surfaceMuted : "transparent" }
                contentItem: KdsText {
                    id: cancelText
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: KdsType.button
                    tone: AppColors.tokens.textSecondary
                    text: L10n.current.tr("set_cancel")
                }
                onClicked: dialog.reject()
            }
            AbstractButton {
                objectName: "kdsConfirmAccept"
                implicitHeight: KdsScale.current.s(42)
                implicitWidth: acceptText.implicitWidth + KdsScale.current.s(32)
                background: Rectangle { color: parent.pressed ? Qt.darker(AppColors.brand, 1.15) : AppColors.brand }
                contentItem: KdsText {
                    id: acceptText
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: KdsType.button
                    tone: "white"
                    text: dialog.confirmLabel
                }
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
        }
    }
}
