import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// Cancelled quantities the kitchen has not acknowledged yet, each with its
// own "Got it".
Column {
    id: section
    // {id, text, reason}
    required property var cancellations
    property bool interactive: true
    signal acknowledge(string cancellationId)

    Repeater {
        model: section.cancellations
        delegate: Item {
            id: entry
            required property var modelData
            objectName: "kds-cancelled-row"
            width: section.width
            implicitHeight: Math.max(KdsScale.current.s(34), texts.implicitHeight + KdsScale.current.s(10))

            ColumnLayout {
                id: texts
                anchors.left: parent.left
                anchors.right: ack.left
                anchors.leftMargin: KdsScale.current.s(10)
                anchors.verticalCenter: parent.verticalCenter
                spacing: KdsScale.current.s(2)
                KdsText {
                    Layout.fillWidth: true
                    text: entry.modelData.text
                    tone: AppColors.error
                    font.pixelSize: Math.round(KdsScale.current.s(16))
                    font.weight: 500
                    font.strikeout: true
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.1
                }
                KdsText {
                    Layout.fillWidth: true
                    visible: entry.modelData.reason !== ""
                    text: entry.modelData.reason
                    tone: AppColors.tokens.textMuted
                    font.pixelSize: Math.round(KdsScale.current.s(11))
                    font.weight: 400
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.1
                }
            }
            Button {
                id: ack
                objectName: "kds-cancelled-ack"
                anchors.right: parent.right
                anchors.rightMargin: KdsScale.current.s(4)
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                enabled: section.interactive
                implicitHeight: Math.max(KdsScale.current.s(36), implicitContentHeight + topPadding + bottomPadding)
                implicitWidth: Math.max(KdsScale.current.s(36), implicitContentWidth + leftPadding + rightPadding)
                background: Rectangle { color: ack.down ? AppColors.tokens.surfaceMuted : "transparent" }
                contentItem: KdsText {
                    text: L10n.current.tr("kds_stop_ack")
                    textStyle: KdsType.button
                    tone: AppColors.tokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                }
                onClicked: section.acknowledge(entry.modelData.id)
            }
        }
    }
}
