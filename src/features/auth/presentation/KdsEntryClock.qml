import QtQuick
import Kds

// Local time over the date, right-aligned, in the entry strip.
Column {
    id: clockView
    objectName: "kdsEntryClock"
    spacing: KdsScale.current.s(2)

    EntryClock { id: clock }

    Row {
        anchors.right: parent.right
        spacing: KdsScale.current.s(6)
        KdsIcon {
            name: "schedule"
            size: KdsScale.current.s(15)
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        KdsText {
            objectName: "kdsEntryClockTime"
            textStyle: KdsType.ticketTimer
            text: clock.time
        }
    }
    KdsText {
        objectName: "kdsEntryClockDate"
        anchors.right: parent.right
        textStyle: KdsType.stripMeta
        tone: Qt.rgba(1, 1, 1, 0.7)
        text: clock.date
    }
}
