pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The status picker. The board keeps one and calls
//     picker.showKdsStatusPicker(orderId, itemId, onOpenTechCard, onResult)
//     picker.showKdsOrderStatusPicker(orderId, onResult)
// onResult gets {status: "READY", units: 2 or null} for a line, a status name
// ("newOrder", "cooking", "ready", "cancelled") for a ticket, or null when the
// cook closed the picker without a choice. The picker changes nothing itself.
Popup {
    id: dialog
    objectName: "kds-picker"

    readonly property KdsStatusPickerController controller: ctl
    property var _onResult: null
    property var _onOpenTechCard: null

    signal lineChosen(string itemId, string orderId, string status, int units)
    signal orderChosen(string orderId, string status)
    signal dismissed()

    function showKdsStatusPicker(orderId, itemId, onOpenTechCard, onResult) {
        _onOpenTechCard = typeof onOpenTechCard === "function" ? onOpenTechCard : null
        _onResult = typeof onResult === "function" ? onResult : null
        if (!ctl.openLineById(orderId, itemId, _onOpenTechCard !== null)) {
            _finish(null)
            return false
        }
        open()
        return true
    }

    function showKdsOrderStatusPicker(orderId, onResult) {
        _onOpenTechCard = null
        _onResult = typeof onResult === "function" ? onResult : null
        if (!ctl.openTicketById(orderId)) {
            _finish(null)
            return false
        }
        open()
        return true
    }

    function _openTechCard() {
        const action = _onOpenTechCard
        if (typeof action === "function")
            action()
    }

    function _finish(result) {
        const done = _onResult
        _onResult = null
        _onOpenTechCard = null
        if (done)
            done(result)
    }

    function s(x) { return KdsScale.current.s(x) }

    readonly property real _windowWidth: parent ? parent.width : 1280
    readonly property real _windowHeight: parent ? parent.height : 800

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    width: Math.min(Math.min(Math.max(0.7 * _windowWidth, s(560)), s(1200)), _windowWidth - 2 * s(20))
    height: Math.min(implicitHeight, Math.min(Math.max(0.78 * _windowHeight, s(420)), s(820)),
                     _windowHeight - 2 * s(20))

    Overlay.modal: Rectangle { color: AppColors.kds.scrim }

    // Closed by a tap outside or Escape: nothing chosen.
    onClosed: ctl.dismiss()

    KdsStatusPickerController {
        id: ctl
        onLineChosen: (itemId, orderId, status, units) => {
            dialog.close()
            dialog.lineChosen(itemId, orderId, status, units)
            dialog._finish({ status: status, units: units < 0 ? null : units })
        }
        onOrderChosen: (orderId, status) => {
            dialog.close()
            dialog.orderChosen(orderId, status)
            dialog._finish(status)
        }
        onDismissed: {
            dialog.close()
            dialog.dismissed()
            dialog._finish(null)
        }
    }

    background: Rectangle {
        objectName: "kds-picker-box"
        color: AppColors.tokens.chrome
        border.width: 1
        border.color: AppColors.kds.dialogOutline
    }

    contentItem: ColumnLayout {
        spacing: 0
        focus: true

        // A held key repeats only the arrows: one press chooses once.
        Keys.onPressed: (event) => {
            const action = KdsKeys.action(event.key, event.modifiers, event.isAutoRepeat)
            if (action !== "" && ctl.handle(action))
                event.accepted = true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: dialog.s(14)
            spacing: dialog.s(14)

            // Left: the ticket preview, the quantity pad under it.
            ColumnLayout {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.preferredWidth: 3
                spacing: dialog.s(12)

                Rectangle {
                    objectName: "kds-picker-preview"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: previewColumn.implicitHeight
                    implicitHeight: previewColumn.implicitHeight
                    color: AppColors.card
                    border.width: 1
                    border.color: AppColors.border
                    clip: true

                    ColumnLayout {
                        id: previewColumn
                        anchors.fill: parent
                        anchors.margins: 1
                        spacing: 0

                        Rectangle {
                            objectName: "kds-picker-band"
                            Layout.fillWidth: true
                            implicitHeight: bandRow.implicitHeight + dialog.s(20)
                            color: AppColors.statusColors.ofBand(ctl.bandTone)

                            RowLayout {
                                id: bandRow
                                anchors.fill: parent
                                anchors.margins: dialog.s(10)
                                spacing: dialog.s(12)

                                ColumnLayout {
                                    Layout.alignment: Qt.AlignTop
                                    spacing: dialog.s(2)
                                    KdsText {
                                        objectName: "kds-picker-elapsed"
                                        text: ctl.elapsedLabel
                                        textStyle: KdsType.ticketNumber
                                        tone: "white"
                                        font.pixelSize: Math.round(KdsType.ticketNumber.pixelSize * 1.3)
                                    }
                                    KdsText {
                                        text: "#" + ctl.orderNumber
                                        textStyle: KdsType.ticketTimer
                                        tone: "white"
                                    }
                                }

                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    spacing: dialog.s(6)

                                    Flow {
                                        Layout.fillWidth: true
                                        layoutDirection: Qt.RightToLeft
                                        spacing: dialog.s(6)

                                        PickerChip {
                                            icon: "restaurant"
                                            fallback: "\ue56c"
                                            label: String(ctl.totalItems)
                                        }
                                        PickerChip {
                                            visible: ctl.guestCount > 0
                                            icon: "group"
                                            fallback: "\ue7ef"
                                            label: String(ctl.guestCount)
                                        }
                                        PickerChip {
                                            visible: ctl.place.length > 0
                                            icon: "event_seat"
                                            fallback: "\ue903"
                                            label: ctl.place
                                            maxWidth: dialog.s(220)
                                        }
                                    }
                                    KdsText {
                                        Layout.fillWidth: true
                                        visible: ctl.waiterName.length > 0
                                        horizontalAlignment: Text.AlignRight
                                        text: ctl.waiterName
                                        textStyle: KdsType.ticketMeta
                                        tone: "white"
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                            }
                        }

                        ListView {
                            id: rowList
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: Math.min(contentHeight, dialog.s(64))
                            implicitHeight: Math.max(contentHeight, dialog.s(48))
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: ctl.previewRows
                            visible: count > 0
                            delegate: PreviewRow {
                                width: rowList.width
                            }
                        }
                        KdsText {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: dialog.s(48)
                            visible: rowList.count === 0
                            horizontalAlignment: Text.AlignHCenter
                            text: "—"
                            textStyle: KdsType.modalTitle
                            tone: AppColors.tokens.textMuted
                        }
                    }
                }

                // The quantity pad: stepper, then All and 1 to 9.
                ColumnLayout {
                    objectName: "kds-picker-pad"
                    Layout.fillWidth: true
                    visible: ctl.padVisible
                    spacing: dialog.s(8)

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: dialog.s(8)
                        KdsTile {
                            objectName: "kds-qty-down"
                            Layout.preferredWidth: dialog.s(72)
                            tileStyle: ctl.canStepDown ? "neutral" : "inert"
                            onTapped: ctl.stepDown()
                            KdsIcon {
                                anchors.centerIn: parent
                                size: dialog.s(26)
                                text: KdsIcons.glyph("keyboard_arrow_down")
                                color: ctl.canStepDown ? AppColors.kds.tileNeutralContent : AppColors.kds.tileInertIcon
                            }
                        }
                        KdsText {
                            objectName: "kds-qty-value"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: ctl.units < 0 ? L10n.current.tr("kds_qty_all") : String(ctl.units)
                            textStyle: KdsType.ticketNumber
                            tone: "white"
                        }
                        KdsTile {
                            objectName: "kds-qty-up"
                            Layout.preferredWidth: dialog.s(72)
                            tileStyle: ctl.canStepUp ? "neutral" : "inert"
                            onTapped: ctl.stepUp()
                            KdsIcon {
                                anchors.centerIn: parent
                                size: dialog.s(26)
                                text: KdsIcons.glyph("keyboard_arrow_up")
                                color: ctl.canStepUp ? AppColors.kds.tileNeutralContent : AppColors.kds.tileInertIcon
                            }
                        }
                    }

                    GridLayout {
                        Layout.fillWidth: true
                        columns: 5
                        rowSpacing: dialog.s(6)
                        columnSpacing: dialog.s(6)
                        Repeater {
                            // A fixed count, so the cells stay the same items
                            // while their looks follow the units.
                            model: 10
                            delegate: KdsTile {
                                id: cell
                                required property int index
                                readonly property var cellData: ctl.cells[index] ?? ({ key: "", value: index - 1,
                                                                                       enabled: false, selected: false })
                                objectName: cellData.key
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                tileStyle: cellData.selected ? "selected" : cellData.enabled ? "neutral" : "inert"
                                onTapped: ctl.pickCell(cellData.value)
                                KdsText {
                                    anchors.centerIn: parent
                                    text: cell.cellData.value < 0 ? L10n.current.tr("kds_qty_all")
                                                                  : String(cell.cellData.value)
                                    textStyle: KdsType.button
                                    tone: cell.foreground
                                    font.pixelSize: Math.round(KdsType.button.pixelSize * 1.25)
                                }
                            }
                        }
                    }
                }
            }

            // Right: one rung per status.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.alignment: Qt.AlignTop
                spacing: dialog.s(10)

                Repeater {
                    // By count, so a re-gated rung stays the same item and
                    // its look changes with the transition.
                    model: ctl.rungs.length
                    delegate: ColumnLayout {
                        id: rungBlock
                        required property int index
                        readonly property var modelData: ctl.rungs[index] ?? ({ key: "", labelKey: "", gate: "locked",
                                                                                 reasonKey: "", dividerBefore: false })
                        Layout.fillWidth: true
                        spacing: dialog.s(10)

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.topMargin: dialog.s(4)
                            Layout.bottomMargin: dialog.s(4)
                            visible: rungBlock.modelData.dividerBefore
                            implicitHeight: 1
                            color: AppColors.kds.pickerRungDivider
                        }
                        PickerRung {
                            Layout.fillWidth: true
                            objectName: rungBlock.modelData.key
                            marked: ctl.keyRung === rungBlock.index
                            gate: rungBlock.modelData.gate
                            label: L10n.current.tr(rungBlock.modelData.labelKey)
                            reason: rungBlock.modelData.reasonKey ? L10n.current.tr(rungBlock.modelData.reasonKey) : ""
                            onTapped: ctl.choose(rungBlock.index)
                        }
                    }
                }
            }
        }

        // Bottom bar.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: dialog.s(72)
            color: "transparent"

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: AppColors.kds.dialogOutline
            }

            BarAction {
                objectName: "kds-picker-techcard"
                anchors.left: parent.left
                anchors.leftMargin: dialog.s(14)
                anchors.verticalCenter: parent.verticalCenter
                visible: ctl.hasTechCard
                glyph: KdsIcons.glyph("kitchen") || "\ue8eb"
                label: L10n.current.tr("kds_picker_recipe").toUpperCase()
                onTapped: dialog._openTechCard()
            }
            BarAction {
                objectName: "kds-picker-cancel"
                anchors.right: parent.right
                anchors.rightMargin: dialog.s(14)
                anchors.verticalCenter: parent.verticalCenter
                label: L10n.current.tr("set_cancel").toUpperCase()
                onTapped: ctl.dismiss()
            }
        }
    }

    component PickerChip: Rectangle {
        id: chip
        property string icon
        property string fallback
        property string label
        property real maxWidth: dialog.s(400)
        implicitWidth: Math.min(maxWidth, chipRow.implicitWidth + dialog.s(12))
        implicitHeight: chipRow.implicitHeight + dialog.s(6)
        width: implicitWidth
        height: implicitHeight
        color: AppColors.kds.pickerChip
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            x: dialog.s(6)
            spacing: dialog.s(4)
            KdsIcon {
                id: chipIcon
                size: dialog.s(16)
                color: "white"
                text: KdsIcons.glyph(chip.icon) || chip.fallback
                anchors.verticalCenter: parent.verticalCenter
            }
            KdsText {
                width: Math.min(implicitWidth, chip.maxWidth - dialog.s(12) - chipIcon.width - chipRow.spacing)
                text: chip.label
                textStyle: KdsType.ticketMeta
                tone: "white"
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    component PreviewRow: Rectangle {
        id: row
        required property var modelData
        implicitHeight: Math.max(rowLayout.implicitHeight + dialog.s(16), dialog.s(48))
        color: modelData.picked ? AppColors.tokens.surfaceMuted : "transparent"

        RowLayout {
            id: rowLayout
            anchors.fill: parent
            anchors.leftMargin: dialog.s(12)
            anchors.rightMargin: dialog.s(12)
            spacing: dialog.s(10)

            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                id: badge
                objectName: "kds-picker-qty-" + row.modelData.id
                // The status's shape beside the amount, as on the card.
                readonly property bool marked: KdsAppearance.statusMarks
                readonly property real markSize: marked ? dialog.s(12) : 0
                readonly property real contentWidth: markSize
                    + (marked && row.modelData.prefix !== "" ? dialog.s(4) : 0) + badgeText.implicitWidth
                implicitWidth: Math.max(dialog.s(40), contentWidth + dialog.s(14))
                implicitHeight: dialog.s(30)
                color: AppColors.statusColors.ofStatus(row.modelData.status)
                KdsText {
                    id: badgeText
                    x: (badge.width + badge.contentWidth) / 2 - implicitWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.prefix
                    textStyle: KdsType.dishQty
                    tone: "white"
                }
                // By its file: a component declared here is bound to this row's context.
                Loader {
                    id: badgeMark
                    x: (badge.width - badge.contentWidth) / 2
                    y: (badge.height - badge.markSize) / 2
                    active: badge.marked
                    visible: active
                    source: "KdsStatusMark.qml"
                    Binding { target: badgeMark.item; property: "status"; value: row.modelData.status; when: badgeMark.item !== null }
                    Binding { target: badgeMark.item; property: "size"; value: badge.markSize; when: badgeMark.item !== null }
                }
            }
            KdsText {
                Layout.fillWidth: true
                text: row.modelData.name
                textStyle: KdsType.dishName
                tone: row.modelData.picked ? AppColors.tokens.textPrimary : AppColors.tokens.textSecondary
                font.weight: row.modelData.picked ? Font.DemiBold : Font.Normal
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.1
            }
            Rectangle {
                objectName: row.modelData.addedKey
                visible: row.modelData.added
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: addedText.implicitWidth + dialog.s(10)
                implicitHeight: addedText.implicitHeight + dialog.s(6)
                color: AppColors.alpha(AppColors.amber, 0.16)
                border.width: 1
                border.color: AppColors.amber
                KdsText {
                    id: addedText
                    anchors.centerIn: parent
                    text: L10n.current.tr("kds_item_added")
                    textStyle: KdsType.tag
                    tone: AppColors.kds.pickerAddedText
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.hairline
        }
    }

    component PickerRung: Rectangle {
        id: rung
        property string gate: "allowed"
        property string label
        property string reason
        // Marked from the keyboard: Enter chooses it.
        property bool marked: false
        signal tapped()

        implicitHeight: Math.max(dialog.s(64), rungText.implicitHeight + dialog.s(20))
        color: gate === "current" ? AppColors.brand : gate === "allowed" ? AppColors.kds.controlFill : AppColors.kds.disabledFill
        border.width: gate === "locked" ? 0 : 1
        border.color: gate === "current" ? AppColors.kds.pickerRungCurrentOutline : AppColors.kds.controlOutline
        Behavior on color { ColorAnimation { duration: 200 } }

        Column {
            id: rungText
            anchors.centerIn: parent
            width: parent.width - 2 * dialog.s(44)
            spacing: dialog.s(3)
            KdsText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: rung.label
                textStyle: KdsType.modalTitle
                font.pixelSize: Math.round(KdsType.modalTitle.pixelSize * 1.35)
                tone: rung.gate === "current" ? "white" : rung.gate === "allowed" ? AppColors.kds.pickerRungText : AppColors.kds.disabledContent
                wrapMode: Text.Wrap
                Behavior on color { ColorAnimation { duration: 200 } }
            }
            KdsText {
                objectName: "kds-rung-reason"
                width: parent.width
                visible: rung.gate === "locked" && rung.reason.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: rung.reason
                textStyle: KdsType.caption
                font.pixelSize: Math.round(KdsType.caption.pixelSize * 1.15)
                tone: AppColors.kds.pickerRungReason
                wrapMode: Text.Wrap
            }
        }
        KdsIcon {
            anchors.right: parent.right
            anchors.rightMargin: dialog.s(14)
            anchors.verticalCenter: parent.verticalCenter
            visible: rung.gate === "locked"
            size: dialog.s(22)
            text: KdsIcons.glyph("lock") || "\ue897"
            color: AppColors.kds.disabledContent
        }
        Rectangle {
            anchors.fill: parent
            color: AppColors.kds.controlPressShade
            opacity: rungPress.pressed ? 0.12 : 0
        }
        Rectangle {
            objectName: "kds-rung-keymark"
            anchors.fill: parent
            anchors.margins: -dialog.s(4)
            visible: rung.marked
            color: "transparent"
            border.width: dialog.s(4)
            border.color: AppColors.theme.primary
        }
        MouseArea {
            id: rungPress
            anchors.fill: parent
            enabled: rung.gate === "allowed"
            onClicked: rung.tapped()
            // Quick taps in a row arrive as double clicks; each is still a tap.
            onDoubleClicked: rung.tapped()
        }
    }

    component BarAction: Rectangle {
        id: action
        property string glyph
        property string label
        signal tapped()
        implicitWidth: actionRow.implicitWidth + dialog.s(28)
        implicitHeight: dialog.s(48)
        color: actionPress.pressed ? AppColors.kds.dialogPressed : "transparent"
        Row {
            id: actionRow
            anchors.centerIn: parent
            spacing: dialog.s(8)
            KdsIcon {
                visible: action.glyph.length > 0
                size: dialog.s(22)
                text: action.glyph
                color: AppColors.kds.dialogAction
                anchors.verticalCenter: parent.verticalCenter
            }
            KdsText {
                text: action.label
                textStyle: KdsType.button
                font.pixelSize: Math.round(KdsType.button.pixelSize * 1.2)
                font.letterSpacing: 0.8
                tone: AppColors.kds.dialogAction
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            id: actionPress
            anchors.fill: parent
            onClicked: action.tapped()
            // Quick taps in a row arrive as double clicks; each is still a tap.
            onDoubleClicked: action.tapped()
        }
    }
}
