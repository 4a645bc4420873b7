import QtQuick
import QtQuick.Layouts
import Kds

// The dark strip over the board: brand, date, the recently done list, clock
// and the connection dot.
Rectangle {
    id: strip
    required property KdsBoardScreenController board
    signal recentRequested()
    signal serviceRequested()
    property bool allDayOpen: false
    signal allDayToggled()

    color: AppColors.tokens.chrome
    implicitHeight: KdsScale.current.s(34)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: KdsScale.current.s(14)
        anchors.rightMargin: KdsScale.current.s(14)
        spacing: KdsScale.current.s(12)
        KdsText {
            text: "Tarlon KDS"
            textStyle: KdsType.stripTitle
            tone: "white"
            font.pixelSize: Math.round(KdsScale.current.s(14))
            font.weight: 700
        }
        KdsText {
            objectName: "kds-strip-date"
            text: strip.board.dateText
            textStyle: KdsType.stripMeta
            tone: AppColors.kds.chromeTextDim
        }
        KdsServiceStripFigures {
            Layout.fillHeight: true
            onTapped: strip.serviceRequested()
        }
        Item { Layout.fillWidth: true }
        // The all-day panel; lit while it is open. A finger-sized target like
        // the button beside it.
        Item {
            objectName: "kds-strip-allday"
            implicitWidth: allDayRow.implicitWidth + KdsScale.current.s(16)
            implicitHeight: strip.height
            Rectangle {
                anchors.centerIn: parent
                width: parent.width
                height: KdsScale.current.s(26)
                radius: KdsScale.current.s(4)
                color: strip.allDayOpen ? AppColors.brand : allDayArea.pressed ? AppColors.kds.stripTogglePressed : AppColors.kds.stripToggle
            }
            Row {
                id: allDayRow
                anchors.centerIn: parent
                spacing: KdsScale.current.s(6)
                KdsGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "format_list_numbered"
                    size: KdsScale.current.s(16)
                    color: "white"
                }
                KdsText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.current.tr("kds_allday_title")
                    textStyle: KdsType.stripMeta
                    tone: "white"
                }
            }
            MouseArea {
                id: allDayArea
                anchors.centerIn: parent
                width: parent.width
                height: KdsScale.current.s(44)
                onClicked: strip.allDayToggled()
            }
        }
        // Tall enough for a finger although the strip is thin: it spills over the
        // strip's edges, which nothing else uses.
        Item {
            objectName: "kds-strip-recent"
            implicitWidth: recentRow.implicitWidth + KdsScale.current.s(16)
            implicitHeight: strip.height
            Rectangle {
                anchors.centerIn: parent
                width: parent.width
                height: KdsScale.current.s(44)
                radius: KdsScale.current.s(4)
                color: recentArea.pressed ? AppColors.kds.chromePressed : "transparent"
            }
            Row {
                id: recentRow
                anchors.centerIn: parent
                spacing: KdsScale.current.s(6)
                KdsGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "history"
                    size: KdsScale.current.s(18)
                    color: AppColors.kds.chromeTextDim
                }
                KdsText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.current.tr("kds_recent_title")
                    textStyle: KdsType.stripMeta
                    tone: AppColors.kds.chromeTextDim
                }
            }
            MouseArea {
                id: recentArea
                anchors.centerIn: parent
                width: parent.width
                height: KdsScale.current.s(44)
                onClicked: strip.recentRequested()
            }
        }
        KdsText {
            objectName: "kds-strip-time"
            text: strip.board.timeText
            textStyle: KdsType.stripTitle
            tone: "white"
            font.pixelSize: Math.round(KdsScale.current.s(16))
            font.weight: 700
        }
        Rectangle {
            objectName: "kds-strip-dot"
            readonly property bool green: strip.board.connected
            implicitWidth: KdsScale.current.s(10)
            implicitHeight: KdsScale.current.s(10)
            radius: width / 2
            color: green ? AppColors.kds.success : AppColors.error
        }
    }
}
