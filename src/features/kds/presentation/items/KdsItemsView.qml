pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kds

// The board's items section: every line of the board's tickets, oldest fire
// time first. A tap moves a line one step on; a long press asks the board,
// through openRequested, to open the line status picker.
Item {
    id: view
    objectName: "kds-items-view"
    readonly property alias controller: ctl
    signal openRequested(string orderId, string lineId)

    KdsItemsViewController {
        id: ctl
        listWidth: view.width
        scale: KdsScale.scale
        onOpenRequested: (orderId, lineId) => view.openRequested(orderId, lineId)
    }

    KdsEmptyState {
        objectName: "kds-items-" + ctl.body
        anchors.fill: parent
        visible: ctl.body !== "rows"
        busy: ctl.body === "connecting"
        icon: ctl.body === "failed" ? "wifi_off" : "done_all"
        iconColor: ctl.body === "failed" ? AppColors.error : AppColors.kds.emptyStateIcon
        title: ctl.body === "connecting" ? L10n.current.tr("kds_connecting")
             : ctl.body === "failed" ? L10n.current.tr("kds_load_failed")
             : L10n.current.tr("kds_items_empty")
        hint: ctl.body === "empty" ? L10n.current.tr("kds_empty_hint") : ""
        actionText: ctl.body === "failed" ? L10n.current.tr("kds_retry") : ""
        actionKey: "kds-items-retry"
        onAction: ctl.retry()
    }

    // The timer column fits the widest countdown, so the timers of all rows
    // line up.
    TextMetrics {
        id: timerMetrics
        font: KdsType.tableCell.font
        text: "-00:00"
    }

    ListView {
        id: list
        objectName: "kds-items-list"
        anchors.fill: parent
        visible: ctl.body === "rows"
        model: ctl.rows
        reuseItems: true
        topMargin: KdsScale.current.s(4)
        bottomMargin: KdsScale.current.s(4)
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        pixelAligned: true
        ScrollBar.vertical: ScrollBar {}

        delegate: KdsLineFeedRow {
            width: list.width
            ticketColumnWidth: ctl.ticketColumnWidth
            timerColumnWidth: Math.ceil(timerMetrics.advanceWidth)
            minHeight: ctl.minRowHeight
            statusMarks: KdsAppearance.statusMarks
            onTapped: (key) => ctl.tap(key)
            onLongPressed: (key) => ctl.longPress(key)
        }
    }
}
