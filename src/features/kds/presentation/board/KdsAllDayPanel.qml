pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The all-day panel beside the board: per dish, how many are still to make,
// waiting and cooking apart, the largest count first. A tap on a dish marks
// the tickets that hold it; a second tap clears the mark.
Rectangle {
    id: panel
    required property KdsAllDayController allDay

    objectName: "kds-allday-panel"
    color: AppColors.card
    Rectangle { width: 1; height: parent.height; color: AppColors.border; z: 1 }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 1
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + KdsScale.current.s(16)
            color: AppColors.tokens.surfaceRaised
            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.margins: KdsScale.current.s(8)
                anchors.leftMargin: KdsScale.current.s(12)
                anchors.rightMargin: KdsScale.current.s(12)
                spacing: KdsScale.current.s(2)
                KdsText {
                    Layout.fillWidth: true
                    text: L10n.current.tr("kds_allday_title")
                    textStyle: KdsType.emptyTitle
                    tone: AppColors.tokens.textPrimary
                    elide: Text.ElideRight
                }
                KdsText {
                    Layout.fillWidth: true
                    text: L10n.current.tr("kds_allday_hint")
                    textStyle: KdsType.caption
                    tone: AppColors.tokens.textMuted
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.0
                }
                // What the two counts of a row are: the boxes as they look there.
                Flow {
                    Layout.fillWidth: true
                    spacing: KdsScale.current.s(12)
                    Legend { label: L10n.current.tr("kds_item_pending") }
                    Legend { label: L10n.current.tr("kds_item_cooking"); cooking: true }
                }
            }
        }

        ListView {
            id: list
            objectName: "kds-allday-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: panel.allDay.rows
            visible: count > 0
            delegate: Rectangle {
                id: row
                required property string key
                required property string name
                required property string waitingText
                required property string cookingText
                readonly property bool marked: panel.allDay.highlightKey === key

                objectName: "kds-allday-row-" + key
                width: list.width
                implicitHeight: Math.max(KdsScale.current.s(44), rowLayout.implicitHeight + KdsScale.current.s(12))
                color: marked ? AppColors.alpha(AppColors.amber, 0.22)
                     : area.pressed ? AppColors.tokens.surfaceMuted : "transparent"

                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.leftMargin: KdsScale.current.s(12)
                    anchors.rightMargin: KdsScale.current.s(12)
                    spacing: KdsScale.current.s(6)
                    KdsText {
                        objectName: "kds-allday-name"
                        Layout.fillWidth: true
                        text: row.name
                        textStyle: KdsType.dishName
                        tone: AppColors.tokens.textPrimary
                        font.weight: row.marked ? Font.DemiBold : Font.Normal
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.05
                    }
                    AmountCell {
                        objectName: "kds-allday-waiting"
                        text: row.waitingText
                    }
                    AmountCell {
                        objectName: "kds-allday-cooking"
                        text: row.cookingText
                        cooking: true
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: AppColors.hairline
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    onClicked: panel.allDay.toggleHighlight(row.key)
                }
            }
        }

        KdsText {
            objectName: "kds-allday-empty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: list.count === 0
            horizontalAlignment: Text.AlignHCenter
            text: L10n.current.tr("kds_allday_empty")
            textStyle: KdsType.emptyHint
            tone: AppColors.tokens.textMuted
            wrapMode: Text.Wrap
        }
    }

    // A count on the colour of its status: blue filled while cooking,
    // outlined while waiting; empty when there is none.
    component AmountCell: Rectangle {
        id: cell
        property string text
        property bool cooking: false
        // One width for every row, so the columns line up; a long weight
        // ("12.345 kg") is drawn smaller rather than cut.
        Layout.preferredWidth: KdsScale.current.s(76)
        Layout.alignment: Qt.AlignVCenter
        implicitHeight: KdsScale.current.s(30)
        color: cell.text.length > 0 && cell.cooking ? AppColors.kds.allDayCount : "transparent"
        border.width: cell.text.length > 0 && !cell.cooking ? 1 : 0
        border.color: AppColors.kds.allDayCount
        KdsText {
            anchors.centerIn: parent
            width: parent.width - KdsScale.current.s(8)
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round(KdsScale.current.s(9))
            text: cell.text
            textStyle: KdsType.dishQty
            tone: cell.cooking ? "white" : AppColors.kds.allDayCountText
        }
    }

    component Legend: Row {
        id: legend
        property string label
        property bool cooking: false
        spacing: KdsScale.current.s(6)
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: KdsScale.current.s(16)
            height: KdsScale.current.s(12)
            color: legend.cooking ? AppColors.kds.allDayCount : "transparent"
            border.width: legend.cooking ? 0 : 1
            border.color: AppColors.kds.allDayCount
        }
        KdsText {
            anchors.verticalCenter: parent.verticalCenter
            text: legend.label
            textStyle: KdsType.tag
            tone: AppColors.tokens.textSecondary
        }
    }
}
