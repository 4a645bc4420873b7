import QtQuick
import QtQuick.Layouts
import Kds

// Frozen copy: the line row and card before they were made lean, the
// baseline bench_board_scroll measures the current ones against.

// One dish line: quantity square, name, tags, note and modifiers. Lines of
// other stations are dimmed and, like busy lines, ignore taps.
Item {
    id: row
    // {id, name, qty, qtyColor, struck, tags, note, modifiers, foreign, busy, tappable}
    required property var line
    property bool interactive: true
    signal tapped(string lineId)
    signal longPressed()

    objectName: "kds-line-" + line.id
    implicitHeight: Math.max(KdsScale.current.s(34), content.implicitHeight + KdsScale.current.s(10))
    opacity: line.foreign ? 0.55 : 1.0

    MouseArea {
        anchors.fill: parent
        enabled: row.interactive && row.line.tappable
        onClicked: row.tapped(row.line.id)
        onPressAndHold: row.longPressed()
    }

    // Created only while the line waits for the server: a spinner per line
    // would fill a busy board with canvases. Declared first so it paints
    // under the content without a z (a z on a row's child made every
    // scrolled frame half as slow again).
    Loader {
        anchors.right: parent.right
        anchors.rightMargin: KdsScale.current.s(10)
        anchors.verticalCenter: parent.verticalCenter
        active: row.line.busy
        visible: active
        sourceComponent: KdsSpinner {
            size: KdsScale.current.s(16)
        }
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: KdsScale.current.s(10)
        anchors.rightMargin: KdsScale.current.s(10)
        spacing: KdsScale.current.s(10)

        Rectangle {
            objectName: "kds-line-qty-" + row.line.id
            Layout.alignment: Qt.AlignTop
            color: row.line.qtyColor
            implicitWidth: Math.max(KdsScale.current.s(26), qtyText.implicitWidth + KdsScale.current.s(8))
            implicitHeight: Math.max(KdsScale.current.s(26), qtyText.implicitHeight + KdsScale.current.s(4))
            KdsText {
                id: qtyText
                anchors.centerIn: parent
                text: row.line.qty
                textStyle: KdsType.dishQty
                tone: "white"
                color: "white"
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: KdsScale.current.s(3)

            KdsText {
                objectName: "kds-line-name-" + row.line.id
                Layout.fillWidth: true
                // Room for the spinner drawn over the row's right edge.
                Layout.rightMargin: row.line.busy ? KdsScale.current.s(22) : 0
                text: row.line.name
                textStyle: row.line.struck ? KdsType.dishNameStruck : KdsType.dishName
                tone: row.line.struck ? AppColors.tokens.textMuted : AppColors.tokens.textPrimary
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.1
            }
            // Built only for lines with tags: every item of every card is
            // walked on each scrolled frame.
            Loader {
                Layout.fillWidth: true
                active: row.line.tags.length > 0
                visible: active
                sourceComponent: Flow {
                    spacing: KdsScale.current.s(4)
                    Repeater {
                        model: row.line.tags
                        delegate: Rectangle {
                            required property string modelData
                            objectName: "kds-line-tag"
                            color: AppColors.tokens.surfaceMuted
                            border.color: AppColors.border
                            implicitWidth: tagText.implicitWidth + KdsScale.current.s(8)
                            implicitHeight: tagText.implicitHeight + KdsScale.current.s(2)
                            KdsText {
                                id: tagText
                                anchors.centerIn: parent
                                text: parent.modelData
                                textStyle: KdsType.tag
                                tone: AppColors.tokens.textSecondary
                            }
                        }
                    }
                }
            }
            KdsText {
                objectName: "kds-line-note"
                Layout.fillWidth: true
                visible: row.line.note !== ""
                text: row.line.note
                textStyle: KdsType.dishMeta
                tone: AppColors.error
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.1
            }
            Repeater {
                model: row.line.modifiers
                delegate: KdsText {
                    required property string modelData
                    Layout.fillWidth: true
                    text: "· " + modelData
                    textStyle: KdsType.dishMeta
                    tone: AppColors.tokens.textMuted
                    font.weight: 400
                    font.pixelSize: Math.round(KdsScale.current.dish(11))
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.1
                }
            }
        }
    }
}
