pragma ComponentBehavior: Bound
import QtQuick
import Kds

// One line of the line feed: quantity box, name, tags and the ticket's note
// on the left; the line timer and the ticket on the right. Lines of other
// stations and lines with a change in flight are dimmed and inert. Reused
// by the list as it scrolls, so it keeps no state of its own.
Item {
    id: row
    required property string key
    required property string lineId
    required property string quantity
    required property color accent
    // The line's wire status; the box takes its colour from the palette in force.
    required property string status
    required property string name
    required property var tags
    required property string note
    required property string context
    required property bool foreign
    required property bool busy
    required property bool timed
    required property string timerText
    required property bool timerCritical

    property real ticketColumnWidth: KdsScale.current.s(120)
    property real timerColumnWidth: KdsScale.current.s(48)
    property real minHeight: KdsScale.current.s(34)
    // The status's shape beside the quantity.
    property bool statusMarks: false
    signal tapped(string key)
    signal longPressed(string key)

    readonly property real pad: KdsScale.current.s(12)
    readonly property real gap: KdsScale.current.s(10)
    readonly property real lineHeight: Math.max(qty.height, nameText.height)
    readonly property real blockHeight: lineHeight + (noteText.visible ? noteText.height : 0)
    readonly property real blockTop: (height - blockHeight) / 2
    // Where the left part ends: the timer and the ticket take the right.
    readonly property real leftEnd: clock.x - gap

    objectName: "kds-line-row-" + lineId
    implicitHeight: Math.max(minHeight, blockHeight + KdsScale.current.s(12))
    height: implicitHeight
    opacity: busy ? 0.45 : foreign ? 0.55 : 1.0

    Rectangle {
        anchors.fill: parent
        color: area.pressed ? AppColors.tokens.surfaceMuted : AppColors.card
    }
    Rectangle {
        y: parent.height - 1
        width: parent.width
        height: 1
        color: AppColors.hairline
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: !row.busy && !row.foreign
        onClicked: row.tapped(row.key)
        onPressAndHold: row.longPressed(row.key)
    }

    Rectangle {
        id: qty
        objectName: "kds-line-qty-" + row.lineId
        x: row.pad
        y: row.blockTop + (row.lineHeight - height) / 2
        // The mark and the count side by side, centred together.
        readonly property real markSize: row.statusMarks ? KdsScale.current.dish(12) : 0
        readonly property real contentWidth: markSize + (row.statusMarks && row.quantity !== "" ? KdsScale.current.s(4) : 0)
            + qtyText.implicitWidth
        width: Math.max(KdsScale.current.s(38), contentWidth + 2 * KdsScale.current.s(6))
        height: Math.max(KdsScale.current.s(26), qtyText.implicitHeight)
        color: AppColors.statusColors.ofStatus(row.status)
        KdsText {
            id: qtyText
            x: (qty.width + qty.contentWidth) / 2 - implicitWidth
            anchors.verticalCenter: parent.verticalCenter
            text: row.quantity
            textStyle: KdsType.dishQty
            tone: "white"
        }
        // By its file, not an inline component: a reused delegate may not
        // build a component bound to the context it was declared in.
        Loader {
            id: mark
            x: (qty.width - qty.contentWidth) / 2
            y: (qty.height - qty.markSize) / 2
            active: row.statusMarks
            visible: active
            source: "KdsStatusMark.qml"
            Binding { target: mark.item; property: "status"; value: row.status; when: mark.item !== null }
            Binding { target: mark.item; property: "size"; value: qty.markSize; when: mark.item !== null }
        }
    }

    KdsText {
        id: nameText
        objectName: "kds-line-name-" + row.lineId
        x: qty.x + qty.width + row.gap
        y: row.blockTop + (row.lineHeight - height) / 2
        // The name gives way to the tags, never the other way round.
        width: Math.max(0, Math.min(implicitWidth, row.leftEnd - x - (tagRow.visible ? tagRow.width + row.gap : 0)))
        text: row.name
        textStyle: KdsType.dishName
        tone: row.foreign ? AppColors.kds.lineForeign : AppColors.tokens.textPrimary
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Row {
        id: tagRow
        x: nameText.x + nameText.width + row.gap
        y: row.blockTop + (row.lineHeight - height) / 2
        visible: row.tags.length > 0
        spacing: KdsScale.current.s(4)
        Repeater {
            model: row.tags
            delegate: Rectangle {
                id: tag
                required property var modelData
                color: AppColors.tokens.surfaceMuted
                implicitWidth: tagText.implicitWidth + KdsScale.current.s(10)
                implicitHeight: tagText.implicitHeight + KdsScale.current.s(4)
                KdsText {
                    id: tagText
                    anchors.centerIn: parent
                    text: tag.modelData.text
                    textStyle: KdsType.tag
                    tone: tag.modelData.tone === "muted" ? AppColors.tokens.textMuted
                        : tag.modelData.tone === "secondary" ? AppColors.tokens.textSecondary
                        : AppColors.tokens.textPrimary
                }
            }
        }
    }

    KdsText {
        id: noteText
        x: nameText.x
        y: row.blockTop + row.lineHeight
        width: Math.max(0, row.leftEnd - x)
        visible: row.note !== ""
        text: row.note
        textStyle: KdsType.dishMeta
        tone: AppColors.error
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    KdsText {
        id: clock
        objectName: "kds-line-clock-" + row.lineId
        x: ticket.x - row.gap - width
        anchors.verticalCenter: parent.verticalCenter
        width: row.timerColumnWidth
        visible: row.timed
        horizontalAlignment: Text.AlignRight
        text: row.timerText
        textStyle: KdsType.tableCell
        tone: row.timerCritical ? AppColors.error : AppColors.kds.lineTimer
    }

    KdsText {
        id: ticket
        objectName: "kds-line-ticket-" + row.lineId
        x: row.width - row.pad - width
        anchors.verticalCenter: parent.verticalCenter
        width: row.ticketColumnWidth
        horizontalAlignment: Text.AlignRight
        // The number is what a cook looks for: a long place gives way first.
        elide: Text.ElideLeft
        maximumLineCount: 1
        text: row.context
        textStyle: KdsType.caption
        tone: AppColors.tokens.textMuted
    }
}
