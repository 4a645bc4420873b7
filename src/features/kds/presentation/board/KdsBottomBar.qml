import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The section switcher under the board: clock, the three sections, home.
Rectangle {
    id: bar
    required property KdsBoardScreenController board
    signal settingsRequested()
    signal homeRequested()

    objectName: "kds-bottom-bar"
    color: AppColors.card
    Rectangle { width: parent.width; height: 1; color: AppColors.border; z: 1 }

    readonly property var sections: [
        { key: "orders", text: "kds_nav_orders", icon: "receipt_long" },
        { key: "items", text: "kds_nav_items", icon: "list" },
        { key: "settings", text: "kds_nav_settings", icon: "settings" }
    ]

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "kds-nav-clock"
            Layout.preferredWidth: KdsScale.current.s(150)
            Layout.fillHeight: true
            color: AppColors.tokens.surfaceRaised
            KdsText {
                anchors.centerIn: parent
                text: bar.board.timeText
                textStyle: KdsType.navTimer
                tone: AppColors.tokens.textPrimary
            }
        }
        Repeater {
            model: bar.sections
            delegate: Item {
                id: cell
                required property var modelData
                readonly property bool current: bar.board.section === modelData.key
                objectName: "kds-nav-" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                Rectangle { width: 1; height: parent.height; color: AppColors.border }
                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 1
                    color: cell.current ? AppColors.brand
                         : area.pressed ? AppColors.tokens.surfaceMuted : "transparent"
                }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - KdsScale.current.s(8)
                    spacing: KdsScale.current.s(2)
                    KdsGlyph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: cell.modelData.icon
                        size: KdsScale.current.s(26)
                        color: cell.current ? "white" : AppColors.tokens.textSecondary
                    }
                    KdsText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.current.tr(cell.modelData.text).toUpperCase()
                        textStyle: KdsType.navLabel
                        tone: cell.current ? "white" : AppColors.tokens.textSecondary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    onClicked: {
                        if (cell.modelData.key === "settings")
                            bar.settingsRequested()
                        else
                            bar.board.section = cell.modelData.key
                    }
                }
            }
        }
        Item {
            objectName: "kds-nav-home"
            Layout.preferredWidth: KdsScale.current.s(96)
            Layout.fillHeight: true
            Rectangle { width: 1; height: parent.height; color: AppColors.border }
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 1
                color: homeArea.pressed ? AppColors.tokens.surfaceMuted : "transparent"
            }
            KdsGlyph {
                anchors.centerIn: parent
                name: "home"
                size: KdsScale.current.s(30)
                color: AppColors.tokens.textSecondary
            }
            MouseArea {
                id: homeArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: bar.homeRequested()
                ToolTip.visible: containsMouse
                ToolTip.text: L10n.current.tr("kds_nav_home")
            }
        }
    }
}
