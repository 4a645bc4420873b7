import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// Replaces the bottom bar while tickets are being picked: the count, select
// all, the three target statuses and cancel.
Rectangle {
    id: bar
    required property KdsBoardScreenController board

    objectName: "kds-selection-bar"
    color: AppColors.card
    Rectangle { width: parent.width; height: 1; color: AppColors.border; z: 1 }

    readonly property bool picked: board.selectedCount > 0

    component ActionButton: Button {
        id: button
        property color fill
        property string key
        objectName: "kds-select-" + key
        Layout.fillHeight: true
        Layout.topMargin: KdsScale.current.s(8)
        Layout.bottomMargin: KdsScale.current.s(8)
        Layout.preferredWidth: KdsScale.current.s(170)
        enabled: bar.picked
        background: Rectangle {
            color: button.enabled ? button.fill : AppColors.kds.disabledFill
            opacity: button.down ? 0.85 : 1.0
        }
        contentItem: KdsText {
            text: button.text
            textStyle: KdsType.button
            tone: button.enabled ? "white" : AppColors.kds.disabledContent
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: Math.round(KdsScale.current.s(17))
        }
        onClicked: bar.board.applyBulk(key)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: KdsScale.current.s(16)
        anchors.rightMargin: KdsScale.current.s(8)
        spacing: KdsScale.current.s(10)

        KdsText {
            objectName: "kds-select-count"
            text: L10n.current.tr("kds_select_count", { count: bar.board.selectedCount })
            textStyle: KdsType.modalTitle
            tone: AppColors.tokens.textPrimary
            font.pixelSize: Math.round(KdsScale.current.s(20))
        }
        Button {
            id: all
            objectName: "kds-select-all"
            flat: true
            Layout.fillHeight: true
            Layout.topMargin: KdsScale.current.s(8)
            Layout.bottomMargin: KdsScale.current.s(8)
            background: Rectangle { color: all.down ? AppColors.tokens.surfaceMuted : "transparent" }
            contentItem: KdsText {
                text: L10n.current.tr("kds_select_all")
                textStyle: KdsType.button
                tone: AppColors.brand
                font.pixelSize: Math.round(KdsScale.current.s(17))
            }
            onClicked: bar.board.selectAll()
        }
        Item { Layout.fillWidth: true }
        ActionButton { key: "cooking"; text: L10n.current.tr("kds_select_preparing"); fill: AppColors.brand }
        ActionButton { key: "ready"; text: L10n.current.tr("kds_select_ready"); fill: AppColors.kds.success }
        ActionButton { key: "cancelled"; text: L10n.current.tr("kds_select_cancelled"); fill: AppColors.error }
        Button {
            id: exit
            objectName: "kds-select-exit"
            flat: true
            Layout.fillHeight: true
            Layout.topMargin: KdsScale.current.s(8)
            Layout.bottomMargin: KdsScale.current.s(8)
            background: Rectangle { color: exit.down ? AppColors.tokens.surfaceMuted : "transparent" }
            contentItem: KdsText {
                text: L10n.current.tr("kds_select_exit")
                textStyle: KdsType.button
                tone: AppColors.tokens.textSecondary
                font.pixelSize: Math.round(KdsScale.current.s(17))
            }
            onClicked: bar.board.exitSelection()
        }
    }
}
