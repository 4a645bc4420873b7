pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The settings dialog. Open it with
//     settings.showKdsSettingsModal(onClosed)
// onClosed (optional) runs when it closes, by Cancel or after Apply. Escape,
// a tap outside and a window close request are Cancel; while Apply runs
// nothing closes it.
// The frame: title, tab bar, the current tab (KdsSettingsOrdersTab,
// KdsSettingsStationsTab, KdsSettingsAppearanceTab) and the footer.
Popup {
    id: dialog
    objectName: "kds-settings"

    readonly property KdsSettingsController controller: ctl
    property var _onClosed: null

    signal finished()

    function showKdsSettingsModal(onClosed) {
        _onClosed = typeof onClosed === "function" ? onClosed : null
        ctl.open()
        open()
    }

    function s(x) { return KdsScale.current.s(x) }

    readonly property real _windowWidth: parent ? parent.width : 1280
    readonly property real _windowHeight: parent ? parent.height : 800

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: ctl.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(s(900), _windowWidth - 2 * s(20))
    height: Math.min(implicitHeight, _windowHeight - 2 * s(20))

    Overlay.modal: Rectangle { color: AppColors.kds.scrim }

    // Escape or a tap outside closed the popup itself: that is Cancel.
    onClosed: {
        if (ctl.isOpen)
            ctl.cancel()
    }

    KdsSettingsController {
        id: ctl
        onClosed: {
            dialog.close()
            const done = dialog._onClosed
            dialog._onClosed = null
            dialog.finished()
            if (done)
                done()
        }
    }

    // The window's own close button is Cancel while the dialog is open.
    Connections {
        target: dialog.parent ? dialog.parent.Window.window : null
        function onClosing(close) {
            if (!ctl.isOpen)
                return
            close.accepted = false
            ctl.cancel()
        }
    }

    background: Rectangle {
        objectName: "kds-settings-box"
        color: AppColors.tokens.chrome
        border.width: 1
        border.color: AppColors.kds.dialogOutline
    }

    contentItem: ColumnLayout {
        // Keyed so that every text of the dialog is under a view key.
        objectName: "kds-settings-body"
        spacing: 0

        // Title bar.
        Item {
            Layout.fillWidth: true
            implicitHeight: dialog.s(56)
            KdsText {
                objectName: "kds-settings-title"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * dialog.s(64))
                horizontalAlignment: Text.AlignHCenter
                text: L10n.current.tr("set_title_board").toUpperCase()
                textStyle: KdsType.modalTitle
                font.pixelSize: Math.round(KdsType.modalTitle.pixelSize * 1.3)
                tone: "white"
                elide: Text.ElideRight
            }
            Rectangle {
                id: closeButton
                objectName: "kds-settings-close"
                anchors.right: parent.right
                anchors.rightMargin: dialog.s(8)
                anchors.verticalCenter: parent.verticalCenter
                width: dialog.s(48)
                height: dialog.s(48)
                enabled: !ctl.busy
                color: closeArea.pressed ? AppColors.kds.dialogPressed : "transparent"
                KdsGlyph {
                    anchors.centerIn: parent
                    name: "close"
                    size: dialog.s(26)
                    color: closeButton.enabled ? AppColors.kds.dialogAction : AppColors.kds.dialogActionDisabled
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: ctl.cancel()
                    ToolTip.visible: containsMouse
                    ToolTip.text: L10n.current.tr("set_cancel")
                }
            }
        }

        // Tab bar.
        RowLayout {
            objectName: "kds-settings-tabbar"
            Layout.fillWidth: true
            Layout.leftMargin: dialog.s(16)
            Layout.rightMargin: dialog.s(16)
            spacing: dialog.s(8)
            Repeater {
                model: [
                    { key: "orders", text: "set_tab_order_mgmt" },
                    { key: "stations", text: "set_tab_stations" },
                    { key: "appearance", text: "set_tab_appearance" }
                ]
                delegate: Rectangle {
                    id: tabButton
                    required property var modelData
                    readonly property bool current: ctl.tab === modelData.key
                    objectName: "kds-settings-tab-" + modelData.key
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: Math.max(dialog.s(48), tabText.implicitHeight + dialog.s(12))
                    color: current ? AppColors.brand : tabArea.pressed ? AppColors.kds.dialogPressed : "transparent"
                    border.width: current ? 0 : 1
                    border.color: AppColors.kds.settingsTabOutline
                    KdsText {
                        id: tabText
                        anchors.centerIn: parent
                        width: parent.width - dialog.s(12)
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.current.tr(tabButton.modelData.text).toUpperCase()
                        textStyle: KdsType.button
                        font.pixelSize: Math.round(KdsType.button.pixelSize * 1.1)
                        font.letterSpacing: 0.6
                        tone: tabButton.current ? "white" : AppColors.kds.settingsTabText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    MouseArea {
                        id: tabArea
                        anchors.fill: parent
                        onClicked: ctl.tab = tabButton.modelData.key
                    }
                }
            }
        }

        // The current tab, in three columns, scrolling when taller than the room left.
        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: dialog.s(12)
            // As tall as the tallest tab, so the dialog and its tab bar stay
            // put when the cook switches tabs.
            implicitHeight: Math.max(dialog.s(420), Math.max(ordersTab.implicitHeight, stationsTab.implicitHeight,
                                                             appearanceTab.implicitHeight) + 2 * dialog.s(4))
            contentWidth: width
            contentHeight: tabs.implicitHeight + 2 * dialog.s(4)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            Item {
                id: tabs
                x: dialog.s(16)
                y: dialog.s(4)
                width: scroller.width - 2 * dialog.s(16)
                implicitHeight: ctl.tab === "stations" ? stationsTab.implicitHeight
                              : ctl.tab === "appearance" ? appearanceTab.implicitHeight : ordersTab.implicitHeight

                KdsSettingsOrdersTab {
                    id: ordersTab
                    controller: ctl
                    width: parent.width
                    visible: ctl.tab === "orders"
                }
                KdsSettingsStationsTab {
                    id: stationsTab
                    controller: ctl
                    width: parent.width
                    visible: ctl.tab === "stations"
                }
                KdsSettingsAppearanceTab {
                    id: appearanceTab
                    controller: ctl
                    width: parent.width
                    visible: ctl.tab === "appearance"
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: dialog.s(8)
            implicitHeight: 1
            color: AppColors.kds.dialogOutline
        }

        // Footer.
        RowLayout {
            objectName: "kds-settings-footer"
            Layout.fillWidth: true
            Layout.margins: dialog.s(14)
            spacing: dialog.s(12)

            KdsSettingsFooterButton {
                objectName: "kds-settings-default"
                label: L10n.current.tr("set_default")
                enabled: !ctl.busy
                onTapped: ctl.restoreDefaults()
            }
            KdsText {
                objectName: "kds-settings-message"
                Layout.fillWidth: true
                text: ctl.footerMessage
                textStyle: KdsType.bodyStrong
                tone: AppColors.kds.dialogWarning
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            KdsSettingsFooterButton {
                objectName: "kds-settings-cancel"
                label: L10n.current.tr("set_cancel")
                enabled: !ctl.busy
                onTapped: ctl.cancel()
            }
            KdsSettingsFooterButton {
                objectName: "kds-settings-apply"
                label: L10n.current.tr("set_apply")
                filled: true
                enabled: ctl.canApply
                onTapped: ctl.apply()
            }
            KdsSpinner {
                objectName: "kds-settings-busy"
                visible: ctl.busy
                running: visible
                size: dialog.s(24)
                color: AppColors.brand
            }
        }
    }
}
