pragma ComponentBehavior: Bound
import QtQuick
import Kds

// The board facing guests: "Preparing" and "Ready" with the order numbers in
// large type. Nothing on it acts; a 3 s press on any corner asks for a cook's
// PIN and then opens the settings dialog.
Rectangle {
    id: board
    objectName: "kds-customer-board"
    color: AppColors.canvas

    readonly property alias controller: ctl
    readonly property alias pinPad: pinPad
    // The settings dialog, only while a cook has it open: its controller
    // follows the board as the kitchen's screens do, and with it the
    // kitchen's alert sounds, which are not for guests.
    property KdsSettingsDialog settingsDialog: null
    // Number height from the screen's: about 120 px on a 1080 px screen.
    readonly property real numberSize: Math.max(KdsScale.current.s(56), height * 0.11)

    KdsCustomerBoardController {
        id: ctl
        onUnlocked: {
            pinPad.close()
            if (board.settingsDialog)
                return
            board.settingsDialog = settingsComponent.createObject(board) as KdsSettingsDialog
            board.settingsDialog.showKdsSettingsModal(() => {
                const done = board.settingsDialog
                board.settingsDialog = null
                done.destroy()
            })
        }
    }

    KdsAlertStrip {
        id: staleStrip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: ctl.stale
        height: visible ? implicitHeight : 0
        message: ctl.staleText
    }

    Row {
        id: columns
        anchors.top: staleStrip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Repeater {
            model: [
                { key: "preparing", title: "kds_customer_preparing", glyph: "history" },
                { key: "ready", title: "kds_customer_ready", glyph: "check_circle" }
            ]
            delegate: Item {
                id: column
                required property var modelData
                required property int index
                readonly property bool isReady: modelData.key === "ready"
                objectName: "kds-customer-column-" + modelData.key
                width: columns.width / 2
                height: columns.height

                Rectangle {
                    id: heading
                    width: parent.width
                    height: board.numberSize * 1.3
                    color: column.isReady ? AppColors.kds.success : AppColors.kds.dashboardHeader
                    Row {
                        anchors.centerIn: parent
                        spacing: board.numberSize * 0.2
                        KdsGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: column.modelData.glyph
                            size: board.numberSize * 0.6
                            color: "white"
                        }
                        KdsText {
                            objectName: "kds-customer-title-" + column.modelData.key
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.current.tr(column.modelData.title)
                            textStyle: KdsType.emptyTitle
                            tone: "white"
                            color: "white"
                            font.pixelSize: Math.round(board.numberSize * 0.55)
                            font.weight: 800
                        }
                    }
                }

                Flow {
                    objectName: "kds-customer-numbers-" + column.modelData.key
                    anchors.top: heading.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: board.numberSize * 0.25
                    spacing: board.numberSize * 0.2
                    clip: true
                    Repeater {
                        model: column.isReady ? ctl.ready : ctl.preparing
                        delegate: KdsCustomerNumber {
                            required property var modelData
                            orderId: modelData.id
                            number: modelData.number
                            isReady: column.isReady
                            highlighted: column.isReady && ctl.highlightedId === modelData.id
                            numberSize: board.numberSize
                        }
                    }
                }

                KdsText {
                    visible: column.isReady && ctl.ready.length === 0 && ctl.preparing.length === 0
                    anchors.centerIn: parent
                    width: parent.width * 0.8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: L10n.current.tr("kds_customer_empty")
                    textStyle: KdsType.emptyHint
                    tone: AppColors.tokens.textMuted
                    font.pixelSize: Math.round(board.numberSize * 0.3)
                }

                // The line between the two columns.
                Rectangle {
                    visible: column.index === 0
                    anchors.right: parent.right
                    width: KdsScale.current.s(3)
                    height: parent.height
                    color: AppColors.border
                }
            }
        }
    }

    // The four corners: a 3 s press is the only way off the board.
    Repeater {
        model: ["tl", "tr", "bl", "br"]
        delegate: MouseArea {
            required property string modelData
            objectName: "kds-customer-corner-" + modelData
            width: KdsScale.current.s(110)
            height: width
            x: modelData.endsWith("r") ? board.width - width : 0
            y: modelData.startsWith("b") ? board.height - height : 0
            pressAndHoldInterval: 3000
            onPressAndHold: {
                ctl.clearPinError()
                pinPad.open()
            }
        }
    }

    KdsCustomerPinPad {
        id: pinPad
        controller: ctl
    }

    Component {
        id: settingsComponent
        KdsSettingsDialog {}
    }
}
