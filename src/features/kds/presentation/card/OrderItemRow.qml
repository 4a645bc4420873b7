import QtQuick
import Kds

// One dish line: quantity square, name, then tags, note and modifiers when it
// has any. Lines of other stations are dimmed and, like busy lines, ignore
// taps. Every item of every card is walked on each scrolled frame, so a plain
// line is a few items placed by hand: no layouts, and the details, the
// spinner and the status mark are built only for the lines that show them.
Item {
    id: row
    // {id, name, qty, qtyColor, status, struck, tags, note, modifiers, foreign, busy, tappable}
    required property var line
    property bool interactive: true
    // The status's shape beside the quantity, so that waiting and cooking
    // (one colour) differ at a glance.
    property bool statusMarks: false
    // A hairline over the row, where it follows another block of the card.
    property bool ruled: false
    // The line's station on the expo ({id, name, color, hasColor}), else null.
    property var station: null
    signal tapped(string lineId)
    signal longPressed()

    readonly property real gap: KdsScale.current.s(10)
    readonly property bool hasDetails: line.tags.length > 0 || line.note !== "" || line.modifiers.length > 0
    readonly property real bodyHeight: Math.max(qty.height,
        name.height + (details ? KdsScale.current.s(3) + details.height : 0))
    readonly property real bodyTop: ruleHeight + (height - ruleHeight - bodyHeight) / 2
    readonly property real ruleHeight: ruled ? 1 : 0

    objectName: "kds-line-" + line.id
    implicitHeight: ruleHeight + Math.max(KdsScale.current.s(34), bodyHeight + KdsScale.current.s(10))
    opacity: line.foreign ? 0.55 : 1.0

    // Parts only some lines show are made for those lines alone: an idle
    // Loader is an item and a component in every line of every card, which
    // came to megabytes on a busy board and was walked on every frame.
    property Item mark: null
    property Item spinner: null
    property Item stationTag: null
    property Item details: null
    property bool complete: false
    onStatusMarksChanged: placeParts()
    onLineChanged: placeParts()
    onStationChanged: placeParts()
    Component.onCompleted: {
        complete = true
        placeParts()
    }
    function part(current, wanted, component, parentItem) {
        if (wanted && !current)
            return component.createObject(parentItem)
        if (!wanted && current)
            current.destroy()
        return wanted ? current : null
    }
    function placeParts() {
        if (!complete)
            return
        mark = part(mark, statusMarks, markComponent, qty)
        spinner = part(spinner, line.busy, spinnerComponent, row)
        stationTag = part(stationTag, station !== null, stationTagComponent, row)
        details = part(details, hasDetails, detailsComponent, row)
    }
    Component {
        id: markComponent
        KdsStatusMark {
            x: (qty.width - qty.contentWidth) / 2
            y: (qty.height - qty.markSize) / 2
            status: row.line.status
            size: qty.markSize
            color: "white"
        }
    }
    // While the line waits for the server; it is the only thing at the
    // row's right edge, where the name leaves room for it.
    Component {
        id: spinnerComponent
        KdsSpinner {
            x: row.width - row.gap - width
            y: row.ruleHeight + (row.height - row.ruleHeight - height) / 2
            size: KdsScale.current.s(16)
        }
    }
    Component {
        id: stationTagComponent
        KdsExpoStationTag {
            x: qty.x + qty.width + row.gap
            y: row.bodyTop + (qty.height - height) / 2
            station: row.station
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: row.interactive && row.line.tappable
        onClicked: row.tapped(row.line.id)
        onPressAndHold: row.longPressed()
    }

    Rectangle {
        visible: row.ruled
        width: row.width
        height: 1
        color: AppColors.hairline
    }

    Rectangle {
        id: qty
        objectName: "kds-line-qty-" + row.line.id
        // The mark and the count side by side, centred together.
        readonly property real markSize: row.statusMarks ? KdsScale.current.dish(12) : 0
        readonly property real contentWidth: markSize + (row.statusMarks && row.line.qty !== "" ? KdsScale.current.s(4) : 0)
            + qtyText.implicitWidth
        x: row.gap
        y: row.bodyTop
        color: AppColors.statusColors.ofStatus(row.line.status)
        width: Math.max(KdsScale.current.s(26), contentWidth + KdsScale.current.s(8))
        height: Math.max(KdsScale.current.s(26), qtyText.implicitHeight + KdsScale.current.s(4))
        KdsText {
            id: qtyText
            x: (qty.width + qty.contentWidth) / 2 - implicitWidth
            anchors.verticalCenter: parent.verticalCenter
            text: row.line.qty
            textStyle: KdsType.dishQty
            tone: "white"
            color: "white"
        }
    }

    KdsText {
        id: name
        objectName: "kds-line-name-" + row.line.id
        x: (row.stationTag ? row.stationTag.x + row.stationTag.width : qty.x + qty.width) + row.gap
        y: row.bodyTop
        // Room for the spinner drawn over the row's right edge.
        width: row.width - x - row.gap - (row.line.busy ? KdsScale.current.s(22) : 0)
        text: row.line.name
        textStyle: row.line.struck ? KdsType.dishNameStruck : KdsType.dishName
        tone: row.line.struck ? AppColors.tokens.textMuted : AppColors.tokens.textPrimary
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.1
    }

    Component {
        id: detailsComponent
        Column {
            x: name.x
            y: name.y + name.height + KdsScale.current.s(3)
            width: row.width - x - row.gap
            spacing: KdsScale.current.s(3)
            Flow {
                width: parent.width
                visible: row.line.tags.length > 0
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
            KdsText {
                objectName: "kds-line-note"
                width: parent.width
                visible: row.line.note !== ""
                text: row.line.note
                textStyle: KdsType.dishMeta
                tone: AppColors.error
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.1
            }
            // One text for all of them: a Repeater is a delegate model of
            // its own in every line that has modifiers.
            KdsText {
                objectName: "kds-line-modifiers"
                width: parent.width
                visible: row.line.modifiers.length > 0
                text: row.line.modifiers.map((name) => "· " + name).join("\n")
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
