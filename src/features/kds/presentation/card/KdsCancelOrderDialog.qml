import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// Asks before a ticket is cancelled. Only the red button says yes; closing
// the dialog any other way says no.
Dialog {
    id: dialog
    property int orderNumber
    signal answered(bool yes)

    property bool yes: false

    objectName: "kds-cancel-confirm"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(KdsScale.current.s(440), (parent ? parent.width : KdsScale.current.s(440)) - KdsScale.current.s(32))
    padding: KdsScale.current.s(20)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Keys belong to the dialog while it is open, not to the board under it.
    focus: true

    background: Rectangle { color: AppColors.card; border.color: AppColors.border }

    header: KdsText {
        padding: KdsScale.current.s(20)
        bottomPadding: 0
        text: "#" + dialog.orderNumber
        textStyle: KdsType.modalTitle
        tone: AppColors.tokens.textPrimary
        font.pixelSize: Math.round(KdsScale.current.s(20))
    }

    contentItem: KdsText {
        text: L10n.current.tr("kds_cancel_confirm")
        textStyle: KdsType.body
        tone: AppColors.tokens.textPrimary
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.2
    }

    footer: RowLayout {
        spacing: KdsScale.current.s(8)
        Item { Layout.fillWidth: true }
        Button {
            id: keep
            objectName: "kds-cancel-confirm-no"
            flat: true
            Layout.bottomMargin: KdsScale.current.s(16)
            implicitHeight: KdsScale.current.s(44)
            background: Rectangle { color: keep.down ? AppColors.tokens.surfaceMuted : "transparent" }
            contentItem: KdsText {
                text: L10n.current.tr("set_cancel")
                textStyle: KdsType.button
                tone: AppColors.tokens.textSecondary
                horizontalAlignment: Text.AlignHCenter
            }
            onClicked: dialog.close()
        }
        Button {
            id: confirm
            objectName: "kds-cancel-confirm-yes"
            Layout.rightMargin: KdsScale.current.s(16)
            Layout.bottomMargin: KdsScale.current.s(16)
            implicitHeight: KdsScale.current.s(44)
            background: Rectangle { color: AppColors.error; opacity: confirm.down ? 0.85 : 1.0 }
            contentItem: KdsText {
                text: L10n.current.tr("cancel_order")
                textStyle: KdsType.button
                tone: "white"
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                leftPadding: KdsScale.current.s(12)
                rightPadding: KdsScale.current.s(12)
            }
            onClicked: { dialog.yes = true; dialog.close() }
        }
    }

    onAboutToShow: yes = false
    onClosed: answered(yes)
}
