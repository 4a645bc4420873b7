pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// Speed of service, pushed over the home dashboard or the board: today hour
// by hour beside yesterday and the same weekday a week ago, today per
// station and per service mode, and the day's slowest dishes. Esc or Home
// (or the bump bar's keys for them) goes back; up and down scroll.
Rectangle {
    id: screen
    objectName: "kds-service-screen"
    signal backRequested()
    readonly property alias controller: ctl
    readonly property alias scroller: scroller
    color: AppColors.canvas

    focus: true
    Keys.onPressed: (event) => {
        const action = KdsKeys.action(event.key, event.modifiers, event.isAutoRepeat)
        if (action === "close" || action === "home" || event.key === Qt.Key_Back) {
            screen.backRequested()
            event.accepted = true
        } else if (action === "down" || action === "up") {
            const step = scroller.height * 0.8 * (action === "down" ? 1 : -1)
            scroller.contentY = Math.max(0, Math.min(scroller.contentY + step,
                                                     scroller.contentHeight - scroller.height))
            event.accepted = true
        }
    }
    Component.onCompleted: forceActiveFocus()

    KdsServiceScreenController { id: ctl }

    readonly property real pad: KdsScale.current.s(20)
    readonly property real gap: KdsScale.current.s(14)

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: KdsScale.current.s(56)
        color: AppColors.card
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppColors.hairline
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: KdsScale.current.s(8)
            anchors.rightMargin: screen.pad
            spacing: KdsScale.current.s(12)
            Item {
                objectName: "kds-service-back"
                implicitWidth: backRow.implicitWidth + KdsScale.current.s(24)
                implicitHeight: header.height
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width
                    height: KdsScale.current.s(44)
                    radius: KdsScale.current.s(6)
                    color: backArea.pressed ? AppColors.tokens.surfaceMuted : "transparent"
                }
                Row {
                    id: backRow
                    anchors.centerIn: parent
                    spacing: KdsScale.current.s(6)
                    KdsIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow_back"
                        size: KdsScale.current.s(22)
                        color: AppColors.tokens.textPrimary
                    }
                    KdsText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.current.tr("entry_back")
                        textStyle: KdsType.button
                        tone: AppColors.tokens.textPrimary
                        font.pixelSize: Math.round(KdsScale.current.s(16))
                    }
                }
                MouseArea {
                    id: backArea
                    anchors.fill: parent
                    onClicked: screen.backRequested()
                }
            }
            KdsText {
                objectName: "kds-service-title"
                Layout.fillWidth: true
                text: L10n.current.tr("kds_service_title")
                textStyle: KdsType.modalTitle
                tone: AppColors.tokens.textPrimary
                font.pixelSize: Math.round(KdsScale.current.s(22))
                font.weight: 700
                elide: Text.ElideRight
            }
            KdsSpinner {
                objectName: "kds-service-loading"
                visible: ctl.loading
            }
        }
    }

    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        contentHeight: content.implicitHeight + 2 * screen.pad
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: screen.pad
            y: screen.pad
            width: scroller.width - 2 * screen.pad
            spacing: screen.gap

            KdsText {
                objectName: "kds-service-empty"
                visible: !ctl.loading && !ctl.hasData
                width: parent.width
                wrapMode: Text.Wrap
                text: L10n.current.tr("kds_service_empty")
                textStyle: KdsType.emptyHint
                tone: AppColors.tokens.textSecondary
                font.pixelSize: Math.round(KdsScale.current.s(17))
            }

            // Three charts side by side where they fit, else one under another.
            Flow {
                id: charts
                visible: ctl.hasData
                width: parent.width
                spacing: screen.gap
                readonly property int columns: width >= 3 * KdsScale.current.s(300) + 2 * spacing ? 3 : 1
                readonly property real columnWidth: (width - (columns - 1) * spacing) / columns

                KdsServiceChart {
                    width: charts.columnWidth
                    dayKey: "today"
                    title: L10n.current.tr("kds_service_today")
                    summary: ctl.today
                    hours: ctl.todayHours
                    firstHour: ctl.firstHour
                    lastHour: ctl.lastHour
                    maxTickets: ctl.maxTickets
                    maxMinutes: ctl.maxMinutes
                }
                KdsServiceChart {
                    width: charts.columnWidth
                    dayKey: "yesterday"
                    title: L10n.current.tr("kds_service_yesterday")
                    summary: ctl.yesterday
                    hours: ctl.yesterdayHours
                    firstHour: ctl.firstHour
                    lastHour: ctl.lastHour
                    maxTickets: ctl.maxTickets
                    maxMinutes: ctl.maxMinutes
                }
                KdsServiceChart {
                    width: charts.columnWidth
                    dayKey: "lastweek"
                    title: L10n.current.tr("kds_service_last_week")
                    summary: ctl.lastWeek
                    hours: ctl.lastWeekHours
                    firstHour: ctl.firstHour
                    lastHour: ctl.lastHour
                    maxTickets: ctl.maxTickets
                    maxMinutes: ctl.maxMinutes
                }
            }

            // What the charts draw.
            Row {
                objectName: "kds-service-legend"
                visible: ctl.hasData
                spacing: KdsScale.current.s(18)
                Row {
                    spacing: KdsScale.current.s(6)
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: KdsScale.current.s(12)
                        height: KdsScale.current.s(12)
                        radius: KdsScale.current.s(2)
                        color: AppColors.alpha(AppColors.brand, 0.45)
                    }
                    KdsText {
                        text: L10n.current.tr("kds_service_legend_tickets")
                        textStyle: KdsType.caption
                        tone: AppColors.tokens.textSecondary
                        font.pixelSize: Math.round(KdsScale.current.s(13))
                    }
                }
                Row {
                    spacing: KdsScale.current.s(6)
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: KdsScale.current.s(10)
                        height: width
                        radius: width / 2
                        color: AppColors.tokens.textPrimary
                    }
                    KdsText {
                        text: L10n.current.tr("kds_service_legend_average")
                        textStyle: KdsType.caption
                        tone: AppColors.tokens.textSecondary
                        font.pixelSize: Math.round(KdsScale.current.s(13))
                    }
                }
            }

            Flow {
                id: tables
                visible: ctl.hasData
                width: parent.width
                spacing: screen.gap
                // Three side by side on a wide screen; else the two small
                // ones side by side and the dishes, with their names, under them.
                readonly property int columns: width >= 3 * KdsScale.current.s(440) + 2 * spacing ? 3
                                             : width >= 2 * KdsScale.current.s(300) + spacing ? 2 : 1
                readonly property real columnWidth: (width - (columns - 1) * spacing) / columns

                KdsServiceTable {
                    objectName: "kds-service-stations"
                    width: tables.columnWidth
                    title: L10n.current.tr("kds_service_by_station")
                    firstColumn: L10n.current.tr("kds_service_col_station")
                    rowKeyPrefix: "kds-service-station-"
                    rows: ctl.stations
                }
                KdsServiceTable {
                    objectName: "kds-service-modes"
                    width: tables.columnWidth
                    title: L10n.current.tr("kds_service_by_mode")
                    firstColumn: L10n.current.tr("kds_service_col_mode")
                    rowKeyPrefix: "kds-service-mode-"
                    rows: ctl.modes
                }
                KdsServiceDishTable {
                    width: tables.columns === 2 ? tables.width : tables.columnWidth
                    rows: ctl.dishes
                }
            }
        }
    }
}
