pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kds

// A centred message: an icon (a spinner while busy), a title, an optional hint
// and an optional action button. It scrolls when the space given is too low
// to hold it.
Flickable {
    id: empty
    property bool busy: false
    property string icon: "done_all"
    property color iconColor: AppColors.kds.emptyStateIcon
    property string title
    property string hint
    property string actionText
    property string actionKey: "kds-empty-action"
    signal action()

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight)
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    interactive: column.implicitHeight > height

    Column {
        id: column
        width: empty.width
        y: (empty.contentHeight - implicitHeight) / 2
        spacing: KdsScale.current.s(12)

        KdsSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.busy
            size: KdsScale.current.s(40)
            color: AppColors.brand
            running: empty.busy && empty.visible
        }
        KdsGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !empty.busy
            name: empty.icon
            size: KdsScale.current.s(40)
            color: empty.iconColor
        }
        KdsText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.title
            textStyle: KdsType.emptyTitle
            tone: AppColors.tokens.textPrimary
        }
        KdsText {
            width: parent.width
            visible: empty.hint !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.hint
            textStyle: KdsType.emptyHint
            tone: AppColors.tokens.textMuted
        }
        Button {
            id: button
            objectName: empty.actionKey
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.actionText !== ""
            implicitHeight: KdsScale.current.s(44)
            background: Rectangle {
                color: button.down ? AppColors.brandPale : "transparent"
                border.color: AppColors.brand
                border.width: 1
            }
            contentItem: KdsText {
                text: empty.actionText
                textStyle: KdsType.button
                tone: AppColors.brand
                leftPadding: KdsScale.current.s(20)
                rightPadding: KdsScale.current.s(20)
            }
            onClicked: empty.action()
        }
    }
}
