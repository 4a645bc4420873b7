pragma ComponentBehavior: Bound
import QtQuick
import Kds

// The frame of the entry screens: backdrop, top strip with brand, clock and
// language switch, and one centred card holding the screen's content.
Item {
    id: scaffold
    property string icon
    property string title
    property string subtitle
    // Placed in the strip just before the language switch.
    property Component stripAction: null
    default property alias content: body.data

    readonly property real margin: KdsScale.current.s(24)

    KitchenBackdrop {
        anchors.fill: parent
    }

    Rectangle {
        id: strip
        objectName: "kdsEntryStrip"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: KdsScale.current.s(64)
        color: AppColors.alpha(AppColors.kds.entryStrip, 0.82)
        z: 2

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Qt.rgba(1, 1, 1, 0.08)
        }

        Item {
            id: brand
            anchors { left: parent.left; leftMargin: KdsScale.current.s(20); verticalCenter: parent.verticalCenter }
            width: strip.width - x - tools.width - KdsScale.current.s(40)
            height: parent.height

            Rectangle {
                id: brandTile
                anchors.verticalCenter: parent.verticalCenter
                width: KdsScale.current.s(38)
                height: width
                radius: KdsScale.current.s(8)
                color: AppColors.brand
                KdsText {
                    anchors.centerIn: parent
                    textStyle: KdsType.emptyTitle
                    tone: "white"
                    font.weight: Font.Bold
                    text: "TARLON".charAt(0)
                }
            }
            Column {
                anchors { left: brandTile.right; leftMargin: KdsScale.current.s(12); right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: KdsScale.current.s(3)
                KdsText {
                    width: parent.width
                    textStyle: KdsType.bodyStrong
                    tone: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: L10n.current.tr("entry_header_title")
                }
                KdsText {
                    width: parent.width
                    textStyle: KdsType.stripMeta
                    tone: Qt.rgba(1, 1, 1, 0.68)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: L10n.current.tr("entry_header_subtitle")
                }
            }
        }

        Row {
            id: tools
            anchors { right: parent.right; rightMargin: KdsScale.current.s(20); verticalCenter: parent.verticalCenter }
            spacing: KdsScale.current.s(18)
            KdsEntryClock {
                anchors.verticalCenter: parent.verticalCenter
            }
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: scaffold.stripAction
                active: scaffold.stripAction !== null
                visible: active
            }
            KdsEntryLanguageSwitch {
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Flickable {
        id: flick
        objectName: "kdsEntryScroll"
        anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: Math.max(height, card.height + 2 * scaffold.margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Rectangle {
            id: card
            objectName: "kdsEntryCard"
            width: Math.min(KdsScale.current.s(520), flick.width - 2 * scaffold.margin)
            height: column.implicitHeight
            x: (flick.width - width) / 2
            y: Math.max(scaffold.margin, (flick.height - height) / 2)
            color: AppColors.card
            border.color: AppColors.border
            border.width: 1

            Column {
                id: column
                width: parent.width
                padding: KdsScale.current.s(28)
                spacing: KdsScale.current.s(20)

                Column {
                    width: parent.width - 2 * column.padding
                    spacing: KdsScale.current.s(10)
                    Rectangle {
                        objectName: "kdsEntryHeroIcon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: KdsScale.current.s(60)
                        height: width
                        color: AppColors.brand
                        KdsIcon {
                            anchors.centerIn: parent
                            name: scaffold.icon
                            size: KdsScale.current.s(34)
                            color: "white"
                        }
                    }
                    Item { width: 1; height: KdsScale.current.s(4) }
                    KdsText {
                        objectName: "kdsEntryTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        textStyle: KdsType.emptyTitle
                        tone: AppColors.tokens.textPrimary
                        text: scaffold.title
                    }
                    KdsText {
                        objectName: "kdsEntrySubtitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        textStyle: KdsType.emptyHint
                        tone: AppColors.tokens.textSecondary
                        text: scaffold.subtitle
                    }
                }

                Column {
                    id: body
                    width: parent.width - 2 * column.padding
                    spacing: KdsScale.current.s(14)
                }
            }
        }
    }
}
