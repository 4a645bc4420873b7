import QtQuick
import Kds

// A bordered information card: icon tile (or a leading view), title and
// subtitle, and an optional action stretched under them.
Rectangle {
    id: entryCard
    property string icon
    property string title
    property string subtitle
    property color tone: AppColors.brand
    property Component leading: null
    property Component action: null

    width: parent ? parent.width : implicitWidth
    implicitHeight: layout.implicitHeight + 2 * KdsScale.current.s(16)
    color: AppColors.tokens.isDark ? AppColors.tokens.surfaceRaised : AppColors.card
    border.color: AppColors.border
    border.width: 1

    Column {
        id: layout
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: KdsScale.current.s(16) }
        spacing: KdsScale.current.s(14)

        Row {
            width: parent.width
            spacing: KdsScale.current.s(14)

            Item {
                id: lead
                width: KdsScale.current.s(44)
                height: width
                anchors.verticalCenter: parent.verticalCenter
                Loader {
                    anchors.centerIn: parent
                    active: entryCard.leading !== null
                    sourceComponent: entryCard.leading
                }
                Rectangle {
                    anchors.fill: parent
                    visible: entryCard.leading === null
                    color: AppColors.alpha(entryCard.tone, 0.12)
                    KdsIcon {
                        anchors.centerIn: parent
                        name: entryCard.icon
                        size: KdsScale.current.s(24)
                        color: entryCard.tone
                    }
                }
            }
            Column {
                width: parent.width - lead.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: KdsScale.current.s(3)
                KdsText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textStyle: KdsType.bodyStrong
                    tone: AppColors.tokens.textPrimary
                    text: entryCard.title
                }
                KdsText {
                    width: parent.width
                    visible: text.length > 0
                    wrapMode: Text.WordWrap
                    textStyle: KdsType.caption
                    tone: AppColors.tokens.textSecondary
                    text: entryCard.subtitle
                }
            }
        }
        Loader {
            width: parent.width
            active: entryCard.action !== null
            visible: active
            sourceComponent: entryCard.action
        }
    }
}
