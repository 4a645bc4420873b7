import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The bar under the board after a bump: which ticket went where, and UNDO
// while the controller keeps it up.
Rectangle {
    id: bar
    required property KdsUndoController undo

    objectName: "kds-undo-bar"
    visible: undo.barVisible
    color: AppColors.tokens.chrome
    implicitHeight: KdsScale.current.s(56)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: KdsScale.current.s(16)
        anchors.rightMargin: KdsScale.current.s(8)
        spacing: KdsScale.current.s(12)
        KdsGlyph {
            name: "check_circle"
            size: KdsScale.current.s(22)
            color: AppColors.kds.success
        }
        KdsText {
            objectName: "kds-undo-text"
            Layout.fillWidth: true
            text: bar.undo.barText
            textStyle: KdsType.body
            tone: "white"
            color: "white"
            elide: Text.ElideRight
        }
        Button {
            id: undoButton
            objectName: "kds-undo-button"
            visible: bar.undo.barCanUndo
            flat: true
            implicitHeight: KdsScale.current.s(44)
            background: Rectangle { color: undoButton.down ? AppColors.kds.chromePressed : "transparent" }
            contentItem: KdsText {
                text: L10n.current.tr("kds_undo_action")
                textStyle: KdsType.button
                tone: AppColors.kds.undoAction
                color: AppColors.kds.undoAction
                leftPadding: KdsScale.current.s(16)
                rightPadding: KdsScale.current.s(16)
            }
            onClicked: bar.undo.undoLastBump()
        }
        Button {
            id: closeButton
            objectName: "kds-undo-close"
            flat: true
            implicitWidth: KdsScale.current.s(44)
            implicitHeight: KdsScale.current.s(44)
            background: Rectangle { color: closeButton.down ? AppColors.kds.chromePressed : "transparent" }
            contentItem: KdsGlyph {
                name: "close"
                size: KdsScale.current.s(20)
                color: AppColors.kds.chromeTextDim
            }
            onClicked: bar.undo.dismissBar()
        }
    }
}
