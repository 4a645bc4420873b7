pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The day's ten slowest dishes: how long their lines took from fire to
// ready on average and at worst, against the target of their tickets.
Rectangle {
    id: table
    required property var rows

    objectName: "kds-service-dishes"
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
            text: L10n.current.tr("kds_service_slowest")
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
                text: L10n.current.tr("kds_service_col_dish")
            }
            Head { text: L10n.current.tr("kds_service_col_lines") }
            Head { text: L10n.current.tr("kds_service_col_average") }
            Head { text: L10n.current.tr("kds_service_col_slowest") }
            Head { text: L10n.current.tr("kds_service_col_target") }
        }
        Rectangle { width: parent.width; height: 1; color: AppColors.hairline }
        KdsText {
            objectName: "kds-service-dishes-empty"
            visible: dishRepeater.count === 0
            text: L10n.current.tr("kds_service_none_today")
            textStyle: KdsType.body
            tone: AppColors.tokens.textSecondary
            font.pixelSize: Math.round(KdsScale.current.s(14))
        }
        Repeater {
            id: dishRepeater
            model: table.rows
            delegate: RowLayout {
                id: row
                required property string key
                required property string name
                required property int lines
                required property string averageText
                required property string slowestText
                required property string targetText
                required property bool overTarget
                objectName: "kds-service-dish-" + key
                width: body.width
                spacing: KdsScale.current.s(8)
                Cell {
                    Layout.fillWidth: true
                    Layout.preferredWidth: -1
                    horizontalAlignment: Text.AlignLeft
                    text: row.name
                }
                Cell { text: row.lines }
                Cell {
                    text: row.averageText
                    tone: row.overTarget ? AppColors.error : AppColors.tokens.textPrimary
                    font.weight: row.overTarget ? 700 : 400
                }
                Cell { text: row.slowestText }
                Cell {
                    text: row.targetText === "" ? "–" : row.targetText
                    tone: AppColors.tokens.textSecondary
                }
            }
        }
    }
}
