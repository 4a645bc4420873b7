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

    Overlay.modal: Rectangle { color: "#99000000" }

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
        border.color: "#334155"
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
                color: closeArea.pressed ? "#1AFFFFFF" : "transparent"
                KdsGlyph {
                    anchors.centerIn: parent
                    name: "close"
                    size: dialog.s(26)
                    color: closeButton.enabled ? "#E2E8F0" : "#64748B"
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
                    color: current ? AppColors.brand : tabArea.pressed ? "#1AFFFFFF" : "transparent"
                    border.width: current ? 0 : 1
                    border.color: "#475569"
                    KdsText {
                        id: tabText
                        anchors.centerIn: parent
                        width: parent.width - dialog.s(12)
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.current.tr(tabButton.modelData.text).toUpperCase()
                        textStyle: KdsType.button
                        font.pixelSize: Math.round(KdsType.button.pixelSize * 1.1)
                        font.letterSpacing: 0.6
                        tone: tabButton.current ? "white" : "#CBD5E1"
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
            implicitHeight: Math.max(dialog.s(420), tabs.implicitHeight + 2 * dialog.s(4))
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

                // Order management.
                RowLayout {
                    id: ordersTab
                    width: parent.width
                    visible: ctl.tab === "orders"
                    spacing: dialog.s(16)

                    SettingsColumn {
                        title: L10n.current.tr("set_service_mode")
                        Repeater {
                            model: ctl.serviceModeTiles.length
                            delegate: ChoiceTile {
                                required property int index
                                readonly property var tileData: ctl.serviceModeTiles[index] ?? ({})
                                objectName: tileData.key ?? ""
                                label: L10n.current.tr(tileData.labelKey ?? "")
                                icon: tileData.icon ?? ""
                                selected: tileData.selected ?? false
                                onTapped: ctl.toggleServiceMode(tileData.value)
                            }
                        }
                        Hint {
                            objectName: "kds-settings-hint-modes"
                            visible: ctl.serviceModesEmpty
                            text: L10n.current.tr("set_empty_means_all")
                        }
                    }
                    SettingsColumn {
                        title: L10n.current.tr("set_order_details")
                        Repeater {
                            model: ctl.detailTiles.length
                            delegate: ChoiceTile {
                                required property int index
                                readonly property var tileData: ctl.detailTiles[index] ?? ({})
                                objectName: tileData.key ?? ""
                                label: L10n.current.tr(tileData.labelKey ?? "")
                                selected: tileData.selected ?? false
                                onTapped: ctl.toggleDetail(tileData.value)
                            }
                        }
                    }
                    SettingsColumn {
                        title: L10n.current.tr("set_item_sorting")
                        Repeater {
                            model: ctl.sortTiles.length
                            delegate: ChoiceTile {
                                required property int index
                                readonly property var tileData: ctl.sortTiles[index] ?? ({})
                                objectName: tileData.key ?? ""
                                label: L10n.current.tr(tileData.labelKey ?? "")
                                selected: tileData.selected ?? false
                                onTapped: ctl.setItemSort(tileData.value)
                            }
                        }
                    }
                }

                // Stations & statuses.
                RowLayout {
                    id: stationsTab
                    width: parent.width
                    visible: ctl.tab === "stations"
                    spacing: dialog.s(16)

                    SettingsColumn {
                        title: L10n.current.tr("set_stations")
                        KdsSpinner {
                            objectName: "kds-settings-stations-loading"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.margins: dialog.s(12)
                            visible: ctl.stationsStatus === "loading"
                            running: visible
                            size: dialog.s(32)
                            color: AppColors.brand
                        }
                        Hint {
                            objectName: "kds-settings-stations-failed"
                            visible: ctl.stationsStatus === "error"
                            text: L10n.current.tr("set_stations_failed")
                        }
                        ChoiceTile {
                            objectName: "kds-settings-station-all"
                            visible: ctl.stationsStatus === "data"
                            label: L10n.current.tr("set_all")
                            selected: ctl.allStationsSelected
                            onTapped: ctl.tapAllStations()
                        }
                        Repeater {
                            model: ctl.stationTiles.length
                            delegate: ChoiceTile {
                                required property int index
                                readonly property var tileData: ctl.stationTiles[index] ?? ({})
                                objectName: tileData.key ?? ""
                                label: tileData.label ?? ""
                                square: tileData.color ?? ""
                                count: tileData.count ?? ""
                                selected: tileData.selected ?? false
                                onTapped: ctl.toggleStation(tileData.value)
                            }
                        }
                        Hint {
                            objectName: "kds-settings-hint-dash"
                            visible: ctl.showsDashHint
                            text: L10n.current.tr("set_station_dash_hint")
                        }
                        Hint {
                            objectName: "kds-settings-blocker"
                            visible: ctl.noStation
                            warning: true
                            text: L10n.current.tr("set_pick_one_station")
                        }
                    }
                    SettingsColumn {
                        title: L10n.current.tr("set_visible_statuses")
                        Repeater {
                            model: ctl.visibleStatusTiles.length
                            delegate: ChoiceTile {
                                required property int index
                                readonly property var tileData: ctl.visibleStatusTiles[index] ?? ({})
                                objectName: tileData.key ?? ""
                                label: L10n.current.tr(tileData.labelKey ?? "")
                                square: tileData.color ?? ""
                                count: tileData.count ?? ""
                                selected: tileData.selected ?? false
                                onTapped: ctl.toggleVisibleStatus(tileData.value)
                            }
                        }
                        Hint {
                            objectName: "kds-settings-hint-statuses"
                            visible: ctl.visibleStatusesEmpty
                            text: L10n.current.tr("set_empty_means_all")
                        }
                    }
                    SettingsColumn {
                        title: L10n.current.tr("set_recallable")
                        Repeater {
                            model: ctl.recallTiles.length
                            delegate: ChoiceTile {
                                required property int index
                                readonly property var tileData: ctl.recallTiles[index] ?? ({})
                                objectName: tileData.key ?? ""
                                label: L10n.current.tr(tileData.labelKey ?? "")
                                icon: tileData.icon ?? ""
                                selected: tileData.selected ?? false
                                onTapped: ctl.toggleRecallable(tileData.value)
                            }
                        }
                        Hint {
                            objectName: "kds-settings-hint-recall"
                            visible: ctl.recallableEmpty
                            text: L10n.current.tr("set_recall_none_hint")
                        }
                    }
                }

                // Appearance.
                RowLayout {
                    id: appearanceTab
                    width: parent.width
                    visible: ctl.tab === "appearance"
                    spacing: dialog.s(16)

                    SettingsColumn {
                        title: L10n.current.tr("set_scale")
                        SettingsSlider {
                            objectName: "kds-settings-scale"
                            from: 0.8
                            to: 2.2
                            value: ctl.scaleValue
                            label: ctl.scaleLabel
                            onMoved: (value) => ctl.setScale(value)
                        }
                        Hint {
                            text: L10n.current.tr("set_scale_auto_hint")
                        }
                        ColumnTitle {
                            Layout.topMargin: dialog.s(8)
                            text: L10n.current.tr("set_dish_scale")
                        }
                        SettingsSlider {
                            objectName: "kds-settings-dish-scale"
                            from: 0.85
                            to: 1.6
                            value: ctl.dishScaleValue
                            label: ctl.dishScaleLabel
                            onMoved: (value) => ctl.setDishScale(value)
                        }
                        ColumnTitle {
                            Layout.topMargin: dialog.s(8)
                            text: L10n.current.tr("set_fullscreen_label")
                        }
                        ChipRow {
                            Chip {
                                objectName: "kds-settings-fullscreen-on"
                                label: L10n.current.tr("set_fullscreen_on")
                                selected: ctl.fullscreen
                                onTapped: ctl.setFullscreen(true)
                            }
                            Chip {
                                objectName: "kds-settings-fullscreen-off"
                                label: L10n.current.tr("set_fullscreen_off")
                                selected: !ctl.fullscreen
                                onTapped: ctl.setFullscreen(false)
                            }
                        }
                        Hint {
                            text: L10n.current.tr("set_fullscreen_hint")
                        }
                    }
                    SettingsColumn {
                        title: L10n.current.tr("set_lang_label")
                        ChipRow {
                            Repeater {
                                // The language names stay as each language writes itself.
                                model: [
                                    { code: "uz", name: "O'zbek" },
                                    { code: "ru", name: "Русский" },
                                    { code: "en", name: "English" }
                                ]
                                delegate: Chip {
                                    required property var modelData
                                    objectName: "kds-settings-lang-" + modelData.code
                                    label: modelData.name
                                    selected: ctl.language === modelData.code
                                    onTapped: ctl.setLanguage(modelData.code)
                                }
                            }
                        }
                        ColumnTitle {
                            Layout.topMargin: dialog.s(8)
                            text: L10n.current.tr("set_theme_label")
                        }
                        ChipRow {
                            Repeater {
                                model: [
                                    { key: "light", mode: 1, text: "set_light" },
                                    { key: "dark", mode: 2, text: "set_dark" },
                                    { key: "auto", mode: 0, text: "set_auto" }
                                ]
                                delegate: Chip {
                                    required property var modelData
                                    objectName: "kds-settings-theme-" + modelData.key
                                    label: L10n.current.tr(modelData.text)
                                    selected: ctl.themeMode === modelData.mode
                                    onTapped: ctl.setThemeMode(modelData.mode)
                                }
                            }
                        }
                    }
                    SettingsColumn {
                        title: L10n.current.tr("set_sound_title")
                        Repeater {
                            model: ctl.soundRows
                            delegate: ColumnLayout {
                                id: soundRow
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: dialog.s(2)
                                Chip {
                                    objectName: soundRow.modelData.key
                                    Layout.fillWidth: true
                                    label: L10n.current.tr(soundRow.modelData.labelKey)
                                    selected: soundRow.modelData.enabled
                                    onTapped: ctl.toggleSound(soundRow.modelData.value)
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: dialog.s(8)
                                    SettingsSlider {
                                        objectName: soundRow.modelData.key + "-volume"
                                        enabled: soundRow.modelData.enabled
                                        opacity: enabled ? 1.0 : 0.4
                                        from: 0
                                        to: 1
                                        value: soundRow.modelData.volume
                                        label: Math.round(soundRow.modelData.volume * 100) + "%"
                                        onMoved: (value) => ctl.setSoundVolume(soundRow.modelData.value, value)
                                    }
                                    Chip {
                                        objectName: soundRow.modelData.key + "-play"
                                        Layout.alignment: Qt.AlignTop
                                        label: "▶"
                                        onTapped: ctl.playSound(soundRow.modelData.value)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: dialog.s(8)
            implicitHeight: 1
            color: "#334155"
        }

        // Footer.
        RowLayout {
            objectName: "kds-settings-footer"
            Layout.fillWidth: true
            Layout.margins: dialog.s(14)
            spacing: dialog.s(12)

            FooterButton {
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
                tone: "#F87171"
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            FooterButton {
                objectName: "kds-settings-cancel"
                label: L10n.current.tr("set_cancel")
                enabled: !ctl.busy
                onTapped: ctl.cancel()
            }
            FooterButton {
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

    component ColumnTitle: KdsText {
        Layout.fillWidth: true
        textStyle: KdsType.sectionTitle
        wrapMode: Text.Wrap
    }

    component SettingsColumn: ColumnLayout {
        property alias title: columnTitle.text
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        spacing: dialog.s(8)
        ColumnTitle {
            id: columnTitle
            Layout.bottomMargin: dialog.s(2)
        }
    }

    // Grey for information, red for a warning.
    component Hint: KdsText {
        property bool warning: false
        Layout.fillWidth: true
        textStyle: KdsType.body
        tone: warning ? "#F87171" : "#94A3B8"
        wrapMode: Text.Wrap
    }

    // A choice of the first two tabs: mint when chosen, white otherwise, with
    // an optional leading icon or colour square and a count at its right end.
    component ChoiceTile: KdsTile {
        id: choice
        property string label
        property string icon
        // A colour, or "" for no square.
        property var square: ""
        property string count
        property bool selected: false
        Layout.fillWidth: true
        minimumHeight: 44
        spacing: 12
        tileStyle: selected ? "mint" : "plain"
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: dialog.s(10)
            KdsGlyph {
                visible: choice.icon.length > 0
                name: choice.icon
                size: dialog.s(20)
                color: choice.foreground
            }
            Rectangle {
                visible: choice.square !== ""
                implicitWidth: dialog.s(10)
                implicitHeight: dialog.s(10)
                color: choice.square === "" ? "transparent" : choice.square
            }
            KdsText {
                Layout.fillWidth: true
                text: choice.label
                textStyle: KdsType.bodyStrong
                font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
                tone: choice.foreground
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KdsText {
                visible: choice.count.length > 0
                text: choice.count
                textStyle: KdsType.bodyStrong
                font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
                tone: choice.foreground
            }
        }
    }

    component ChipRow: Flow {
        Layout.fillWidth: true
        spacing: dialog.s(8)
    }

    // A choice of the appearance tab, in the selected and neutral tile styles.
    component Chip: KdsTile {
        id: chip
        property string label
        property bool selected: false
        minimumHeight: 44
        tileStyle: selected ? "selected" : "neutral"
        implicitWidth: Math.max(dialog.s(72), chipText.implicitWidth + 2 * dialog.s(16))
        KdsText {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            textStyle: KdsType.bodyStrong
            font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
            tone: chip.foreground
        }
    }

    component SettingsSlider: ColumnLayout {
        id: sliderBlock
        property alias from: slider.from
        property alias to: slider.to
        property real value
        property string label
        signal moved(real value)
        Layout.fillWidth: true
        spacing: dialog.s(2)
        Slider {
            id: slider
            Layout.fillWidth: true
            stepSize: 0.05
            snapMode: Slider.SnapAlways
            onMoved: sliderBlock.moved(value)
        }
        // Follows the edited value (Default moves it too), but not under the finger.
        Binding {
            target: slider
            property: "value"
            value: sliderBlock.value
            when: !slider.pressed
            restoreMode: Binding.RestoreNone
        }
        KdsText {
            Layout.alignment: Qt.AlignHCenter
            text: sliderBlock.label
            textStyle: KdsType.bodyStrong
            font.pixelSize: Math.round(KdsType.bodyStrong.pixelSize * 1.15)
            tone: "white"
        }
    }

    component FooterButton: Rectangle {
        id: button
        property string label
        property bool filled: false
        signal tapped()
        implicitWidth: Math.max(dialog.s(110), buttonText.implicitWidth + 2 * dialog.s(20))
        implicitHeight: dialog.s(48)
        opacity: enabled ? 1 : 0.45
        color: filled ? (buttonArea.pressed ? Qt.darker(AppColors.brand, 1.15) : AppColors.brand)
                      : (buttonArea.pressed ? "#1AFFFFFF" : "transparent")
        border.width: filled ? 0 : 1
        border.color: "#64748B"
        KdsText {
            id: buttonText
            anchors.centerIn: parent
            text: button.label.toUpperCase()
            textStyle: KdsType.button
            font.pixelSize: Math.round(KdsType.button.pixelSize * 1.15)
            font.letterSpacing: 0.6
            tone: "white"
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            enabled: button.enabled
            onClicked: button.tapped()
        }
    }
}
