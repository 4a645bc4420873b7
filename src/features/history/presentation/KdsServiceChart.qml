pragma ComponentBehavior: Bound
import QtQuick
import Kds

// One day hour by hour: a bar per hour for its tickets, a dot per hour for
// their average time to ready joined by a line, and the target as a line.
// The three days share their scales so that they compare at a glance.
Rectangle {
    id: chart
    required property string dayKey
    required property string title
    required property var summary
    required property var hours
    required property int firstHour
    required property int lastHour
    required property int maxTickets
    required property real maxMinutes

    objectName: "kds-service-chart-" + dayKey
    readonly property int targetMinutes: summary && summary.targetMinutes ? summary.targetMinutes : 0
    readonly property int slots: Math.max(1, lastHour - firstHour + 1)

    color: AppColors.card
    border.color: AppColors.border
    radius: KdsScale.current.s(8)
    implicitHeight: KdsScale.current.s(300)

    Column {
        id: heading
        x: KdsScale.current.s(14)
        y: KdsScale.current.s(10)
        width: chart.width - 2 * x
        spacing: KdsScale.current.s(2)
        Row {
            spacing: KdsScale.current.s(8)
            KdsText {
                text: chart.title
                textStyle: KdsType.modalTitle
                tone: AppColors.tokens.textPrimary
                font.pixelSize: Math.round(KdsScale.current.s(17))
                font.weight: 700
            }
            KdsText {
                anchors.verticalCenter: parent.verticalCenter
                text: chart.summary && chart.summary.date !== undefined ? chart.summary.date : ""
                textStyle: KdsType.body
                tone: AppColors.tokens.textSecondary
                font.pixelSize: Math.round(KdsScale.current.s(14))
            }
        }
        KdsText {
            objectName: "kds-service-summary-" + chart.dayKey
            width: parent.width
            elide: Text.ElideRight
            text: !chart.summary || chart.summary.tickets === 0
                  ? L10n.current.tr("kds_service_day_empty")
                  : L10n.current.tr("kds_service_day_summary", {
                        tickets: chart.summary.tickets,
                        average: chart.summary.averageText === "" ? "–" : chart.summary.averageText,
                        late: chart.summary.late })
            textStyle: KdsType.body
            tone: AppColors.tokens.textSecondary
            font.pixelSize: Math.round(KdsScale.current.s(14))
        }
    }

    Item {
        id: plot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: heading.bottom
        anchors.bottom: axis.top
        anchors.leftMargin: KdsScale.current.s(14)
        anchors.rightMargin: KdsScale.current.s(14)
        anchors.topMargin: KdsScale.current.s(14)
        readonly property real slot: width / chart.slots

        function minutesY(minutes) {
            return height - Math.min(1, minutes / Math.max(1, chart.maxMinutes)) * height
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppColors.hairline
        }

        Repeater {
            model: chart.hours
            delegate: Item {
                id: hourItem
                required property int hour
                required property int tickets
                required property int late
                required property real averageMinutes
                required property real previousAverageMinutes

                readonly property real centre: (hour - chart.firstHour + 0.5) * plot.slot
                x: 0
                y: 0
                width: plot.width
                height: plot.height

                Rectangle {
                    objectName: "kds-service-bar-" + chart.dayKey + "-" + hourItem.hour
                    visible: hourItem.tickets > 0
                    width: Math.max(2, plot.slot * 0.6)
                    x: hourItem.centre - width / 2
                    height: Math.max(2, hourItem.tickets / Math.max(1, chart.maxTickets) * plot.height * 0.85)
                    y: plot.height - height
                    radius: Math.min(KdsScale.current.s(3), width / 2)
                    color: AppColors.alpha(AppColors.brand, 0.45)
                }
                KdsText {
                    visible: hourItem.tickets > 0 && plot.slot >= KdsScale.current.s(18)
                    x: hourItem.centre - width / 2
                    y: plot.height - Math.max(2, hourItem.tickets / Math.max(1, chart.maxTickets) * plot.height * 0.85)
                       - height
                    text: hourItem.tickets
                    textStyle: KdsType.caption
                    tone: AppColors.tokens.textSecondary
                    font.pixelSize: Math.round(KdsScale.current.s(11))
                }
                // The line from the hour before's dot to this one.
                Rectangle {
                    readonly property real x0: hourItem.centre - plot.slot
                    readonly property real y0: plot.minutesY(hourItem.previousAverageMinutes)
                    readonly property real x1: hourItem.centre
                    readonly property real y1: plot.minutesY(hourItem.averageMinutes)
                    visible: hourItem.averageMinutes >= 0 && hourItem.previousAverageMinutes >= 0
                    x: x0
                    y: y0 - height / 2
                    width: Math.sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0))
                    height: Math.max(2, KdsScale.current.s(2))
                    color: AppColors.tokens.textPrimary
                    transformOrigin: Item.Left
                    rotation: Math.atan2(y1 - y0, x1 - x0) * 180 / Math.PI
                    antialiasing: true
                }
                Rectangle {
                    objectName: "kds-service-dot-" + chart.dayKey + "-" + hourItem.hour
                    visible: hourItem.averageMinutes >= 0
                    width: KdsScale.current.s(9)
                    height: width
                    radius: width / 2
                    x: hourItem.centre - width / 2
                    y: plot.minutesY(hourItem.averageMinutes) - height / 2
                    color: chart.targetMinutes > 0 && hourItem.averageMinutes > chart.targetMinutes
                           ? AppColors.error : AppColors.tokens.textPrimary
                    border.color: AppColors.card
                    border.width: 1
                }
            }
        }

        Rectangle {
            objectName: "kds-service-target-" + chart.dayKey
            visible: chart.targetMinutes > 0
            anchors.left: parent.left
            anchors.right: parent.right
            y: plot.minutesY(chart.targetMinutes) - height / 2
            height: Math.max(2, KdsScale.current.s(2))
            color: AppColors.alpha(AppColors.error, 0.8)
        }
        KdsText {
            visible: chart.targetMinutes > 0
            anchors.right: parent.right
            y: plot.minutesY(chart.targetMinutes) - height - KdsScale.current.s(2)
            text: L10n.current.tr("kds_service_target", { minutes: chart.targetMinutes })
            textStyle: KdsType.caption
            tone: AppColors.error
            font.pixelSize: Math.round(KdsScale.current.s(11))
        }
    }

    // Hour labels, every other hour when they would crowd.
    Item {
        id: axis
        anchors.left: plot.left
        anchors.right: plot.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: KdsScale.current.s(8)
        height: KdsScale.current.s(18)
        readonly property int every: plot.slot < KdsScale.current.s(26) ? 2 : 1
        Repeater {
            model: chart.slots
            delegate: KdsText {
                required property int index
                readonly property int hour: chart.firstHour + index
                visible: (hour - chart.firstHour) % axis.every === 0
                x: (index + 0.5) * plot.slot - width / 2
                text: hour < 10 ? "0" + hour : "" + hour
                textStyle: KdsType.caption
                tone: AppColors.tokens.textSecondary
                font.pixelSize: Math.round(KdsScale.current.s(11))
            }
        }
    }
}
