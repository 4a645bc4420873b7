pragma ComponentBehavior: Bound
import QtQuick
import Kds

// Under a ticket's band on the expo: each station's ready lines out of its
// lines ("Hot 2/3"), a tick on a finished station, and the READY mark when
// the whole ticket can go.
Rectangle {
    id: row
    // {allReady, progress: [{id, name, color, hasColor, ready, total, done}], progressText}
    required property var info

    objectName: "kds-expo-progress"
    color: row.info.allReady ? AppColors.kds.success : AppColors.tokens.surfaceMuted
    implicitHeight: flow.implicitHeight + KdsScale.current.s(8)

    Flow {
        id: flow
        x: KdsScale.current.s(8)
        y: KdsScale.current.s(4)
        width: row.width - 2 * x
        spacing: KdsScale.current.s(6)

        Rectangle {
            objectName: "kds-expo-ready-mark"
            visible: row.info.allReady
            color: "white"
            implicitWidth: readyText.implicitWidth + KdsScale.current.s(12)
            implicitHeight: readyText.implicitHeight + KdsScale.current.s(4)
            KdsText {
                id: readyText
                anchors.centerIn: parent
                text: "✓ " + L10n.current.tr("kds_expo_ready_mark")
                textStyle: KdsType.tag
                tone: AppColors.kds.success
                color: AppColors.kds.success
                font.weight: 800
            }
        }
        Repeater {
            model: row.info.progress
            delegate: Row {
                id: station
                required property var modelData
                objectName: "kds-expo-station-" + modelData.id
                spacing: KdsScale.current.s(4)
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: KdsScale.current.s(9)
                    height: width
                    radius: width / 2
                    color: station.modelData.hasColor ? station.modelData.color : AppColors.tokens.textMuted
                    border.color: "white"
                    border.width: row.info.allReady ? 1 : 0
                }
                KdsText {
                    text: (station.modelData.done ? "✓ " : "") + station.modelData.name + " "
                          + station.modelData.ready + "/" + station.modelData.total
                    textStyle: KdsType.ticketMeta
                    tone: row.info.allReady ? "white" : AppColors.tokens.textPrimary
                    color: row.info.allReady ? "white" : AppColors.tokens.textPrimary
                    font.weight: station.modelData.done ? 700 : 500
                }
            }
        }
    }
}
