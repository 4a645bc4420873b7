pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The tickets this screen bumped or served lately, newest first, each with
// Recall back to the status it had before.
Dialog {
    id: dialog
    required property KdsUndoController undo

    objectName: "kds-recent-dialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(KdsScale.current.s(520), (parent ? parent.width : KdsScale.current.s(520)) - KdsScale.current.s(32))
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - KdsScale.current.s(32))
    padding: KdsScale.current.s(16)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { color: AppColors.card; border.color: AppColors.border }

    header: RowLayout {
        KdsText {
            Layout.fillWidth: true
            Layout.margins: KdsScale.current.s(16)
            Layout.bottomMargin: 0
            text: L10n.current.tr("kds_recent_title")
            textStyle: KdsType.modalTitle
            tone: AppColors.tokens.textPrimary
        }
        Button {
            id: closeButton
            objectName: "kds-recent-close"
            flat: true
            Layout.rightMargin: KdsScale.current.s(8)
            implicitWidth: KdsScale.current.s(44)
            implicitHeight: KdsScale.current.s(44)
            background: Rectangle { color: closeButton.down ? AppColors.tokens.surfaceMuted : "transparent" }
            contentItem: KdsGlyph {
                name: "close"
                size: KdsScale.current.s(22)
                color: AppColors.tokens.textSecondary
            }
            onClicked: dialog.close()
        }
    }

    Item {
        anchors.fill: parent
        implicitHeight: dialog.undo.recentCount === 0 ? empty.implicitHeight
                                                       : Math.min(list.contentHeight, KdsScale.current.s(560))
        KdsText {
            id: empty
            objectName: "kds-recent-empty"
            visible: dialog.undo.recentCount === 0
            width: parent.width
            text: L10n.current.tr("kds_recent_empty")
            textStyle: KdsType.body
            tone: AppColors.tokens.textMuted
            wrapMode: Text.Wrap
        }
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            model: dialog.undo.recent
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                id: row
                required property string orderId
                required property string title
                required property string timeText
                required property bool canRecall
                required property bool busy
                objectName: "kds-recent-row-" + orderId
                width: ListView.view.width
                height: KdsScale.current.s(60)
                color: "transparent"
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppColors.border }
                RowLayout {
                    anchors.fill: parent
                    spacing: KdsScale.current.s(12)
                    KdsText {
                        text: row.timeText
                        textStyle: KdsType.caption
                        tone: AppColors.tokens.textMuted
                    }
                    KdsText {
                        Layout.fillWidth: true
                        text: row.title
                        textStyle: KdsType.body
                        tone: AppColors.tokens.textPrimary
                        elide: Text.ElideRight
                    }
                    Button {
                        id: recall
                        objectName: "kds-recent-recall-" + row.orderId
                        enabled: row.canRecall && !row.busy
                        opacity: enabled ? 1.0 : 0.4
                        implicitHeight: KdsScale.current.s(44)
                        background: Rectangle {
                            color: recall.down ? AppColors.brandPale : "transparent"
                            border.color: AppColors.brand
                            border.width: 1
                        }
                        contentItem: KdsText {
                            text: L10n.current.tr("kds_recent_recall")
                            textStyle: KdsType.button
                            tone: AppColors.brand
                            leftPadding: KdsScale.current.s(16)
                            rightPadding: KdsScale.current.s(16)
                        }
                        onClicked: dialog.undo.recall(row.orderId)
                    }
                }
            }
        }
    }
}
