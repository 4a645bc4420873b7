pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// Today per station or per service mode: tickets, average and 90th
// percentile time to ready, and the share that was late.
Rectangle {
    id: table
    required property string title
    required property string firstColumn
    // Row keys: rowKeyPrefix + the station id or the mode's wire text.
    required property string rowKeyPrefix
    required property var rows

    color: AppColors.card
    border.color: AppColors.border
    radius: KdsScale.current.s(8)
    implicitHeight: body.implicitHeight + 2 * KdsScale.current.s(12)

    component Cell: KdsText {
        Layout.preferredWidth: KdsScale.current.s(88)
        horizontalAlignment: Text.AlignRight
        textStyle: KdsType.tableCell
        tone: AppColors.tokens.textPrimary
        font.pixelSize: Math.round(KdsScale.current.s(14))
        elide: Text.ElideRight
    }
    component Head: KdsText {
        Layout.preferredWidth: KdsScale.current.s(88)
        horizontalAlignment: Text.AlignRight
        textStyle: KdsType.tableHeader
        tone: AppColors.tokens.textSecondary
        font.pixelSize: Math.round(KdsScale.current.s(12))
        elide: Text.ElideRight
        wrapMode: Text.Wrap
        maximumLineCount: 2
    }

    Column {
        id: body
        x: KdsScale.current.s(14)
        y: KdsScale.current.s(12)
        width: table.width - 2 * x
        spacing: KdsScale.current.s(6)
        KdsText {
            text: table.title
            textStyle: KdsType.modalTitle
            tone: AppColors.tokens.textPrimary
            font.pixelSize: Math.round(KdsScale.current.s(16))
            font.weight: 700
        }
        RowLayout {
            width: parent.width
            spacing: KdsScale.current.s(8)
            Head {
                Layout.fillWidth: true
                Layout.preferredWidth: -1
                horizontalAlignment: Text.AlignLeft
                text: table.firstColumn
            }
            Head { text: L10n.current.tr("kds_service_col_count") }
            Head { text: L10n.current.tr("kds_service_col_average") }
            Head { text: L10n.current.tr("kds_service_col_p90") }
            Head { text: L10n.current.tr("kds_service_col_late") }
        }
        Rectangle { width: parent.width; height: 1; color: AppColors.hairline }
        Repeater {
            model: table.rows
            delegate: RowLayout {
                id: row
                required property string key
                required property string name
                required property int tickets
                required property string averageText
                required property string p90Text
                required property string lateShareText
                required property real lateShare
                objectName: table.rowKeyPrefix + key
                width: body.width
                spacing: KdsScale.current.s(8)
                Cell {
                    Layout.fillWidth: true
                    Layout.preferredWidth: -1
                    horizontalAlignment: Text.AlignLeft
                    text: row.name
                }
                Cell { text: row.tickets }
                Cell { text: row.averageText === "" ? "–" : row.averageText }
                Cell { text: row.p90Text === "" ? "–" : row.p90Text }
                Cell {
                    text: row.lateShareText === "" ? "–" : row.lateShareText
                    tone: row.lateShare > 0 ? AppColors.error : AppColors.tokens.textPrimary
                }
            }
        }
    }
}
