pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kds

// The tech card of one dish, read-only. Open it with
//     techCard.showKdsTechCard(productName, productId, onClosed)
// It loads the product once per opening; onClosed (optional) runs when the
// cook closes it, and the screen or picker beneath is shown again.
Popup {
    id: dialog
    objectName: "kds-tech-card"

    readonly property KdsTechCardController controller: ctl
    property var _onClosed: null

    signal finished()

    function showKdsTechCard(productName, productId, onClosed) {
        _onClosed = typeof onClosed === "function" ? onClosed : null
        ctl.openFor(productName || "", productId || "")
        open()
    }

    function s(x) { return KdsScale.current.s(x) }

    readonly property real _windowWidth: parent ? parent.width : 1280
    readonly property real _windowHeight: parent ? parent.height : 800

    parent: Overlay.overlay
    anchors.centerIn: parent
    z: 10
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    width: Math.min(Math.min(Math.max(0.78 * _windowWidth, s(560)), s(1280)), _windowWidth - 2 * s(20))
    height: Math.min(implicitHeight, Math.min(Math.max(0.8 * _windowHeight, s(420)), s(860)),
                     _windowHeight - 2 * s(20))

    Overlay.modal: Rectangle { color: AppColors.kds.techCardScrim }

    onClosed: {
        // A load still running is dropped with the opening.
        ctl.close()
        const done = _onClosed
        _onClosed = null
        finished()
        if (done)
            done()
    }

    KdsTechCardController { id: ctl }

    background: Rectangle {
        color: AppColors.card
        border.width: 1
        border.color: AppColors.border
    }

    contentItem: ColumnLayout {
        spacing: 0

        KdsText {
            Layout.fillWidth: true
            Layout.margins: dialog.s(16)
            horizontalAlignment: Text.AlignHCenter
            text: ctl.title.toUpperCase()
            textStyle: KdsType.modalTitle
            font.pixelSize: Math.round(KdsType.modalTitle.pixelSize * 1.3)
            tone: AppColors.tokens.textPrimary
            elide: Text.ElideRight
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppColors.hairline }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: bodyColumn.implicitHeight
            contentHeight: bodyColumn.implicitHeight
            contentWidth: width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            ColumnLayout {
                id: bodyColumn
                width: scroller.width
                spacing: 0

                KdsSpinner {
                    objectName: "kds-tech-card-loading"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.margins: dialog.s(32)
                    visible: ctl.body === "loading"
                    size: dialog.s(36)
                }

                ColumnLayout {
                    objectName: "kds-tech-card-error"
                    Layout.fillWidth: true
                    Layout.margins: dialog.s(32)
                    visible: ctl.body === "error"
                    spacing: dialog.s(12)
                    KdsIcon {
                        Layout.alignment: Qt.AlignHCenter
                        size: dialog.s(40)
                        text: KdsIcons.glyph("wifi_off") || KdsIcons.glyph("cloud_off")
                        color: AppColors.kds.emptyStateIcon
                    }
                    KdsText {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: L10n.current.tr("kds_tech_card_error")
                        textStyle: KdsType.body
                        font.pixelSize: Math.round(KdsType.body.pixelSize * 1.25)
                        tone: AppColors.tokens.textSecondary
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.margins: dialog.s(16)
                    visible: ctl.body === "loaded"
                    spacing: dialog.s(16)

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: dialog.s(16)

                        Rectangle {
                            objectName: "kds-tech-card-photo"
                            Layout.preferredWidth: dialog.s(200)
                            Layout.fillHeight: true
                            Layout.minimumHeight: dialog.s(150)
                            Layout.alignment: Qt.AlignTop
                            color: AppColors.canvas
                            border.width: 1
                            border.color: AppColors.border
                            clip: true

                            Image {
                                id: photo
                                anchors.fill: parent
                                anchors.margins: 1
                                source: ctl.photoUrl
                                asynchronous: true
                                cache: false
                                fillMode: Image.PreserveAspectCrop
                                sourceSize.width: dialog.s(400)
                                visible: status === Image.Ready
                            }
                            KdsText {
                                objectName: "kds-tech-card-photo-none"
                                anchors.centerIn: parent
                                visible: !ctl.hasPhoto || photo.status === Image.Error
                                text: L10n.current.tr("kds_tech_card_photo_none")
                                textStyle: KdsType.body
                                tone: AppColors.tokens.textMuted
                            }
                        }

                        // The composition table.
                        ColumnLayout {
                            objectName: "kds-tech-card-table"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 0

                            TableRow {
                                Layout.fillWidth: true
                                header: true
                                cells: [L10n.current.tr("kds_tech_card_col_no"), L10n.current.tr("kds_tech_card_col_name"),
                                        L10n.current.tr("kds_tech_card_col_unit"), L10n.current.tr("kds_tech_card_col_gross"),
                                        L10n.current.tr("kds_tech_card_col_net")]
                            }
                            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppColors.hairline }
                            Repeater {
                                model: ctl.rows
                                delegate: TableRow {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    cells: [String(modelData.number), modelData.name, modelData.unit,
                                            modelData.gross, modelData.net]
                                    semiFinished: modelData.semiFinished
                                }
                            }
                            KdsText {
                                objectName: "kds-tech-card-no-recipe"
                                Layout.fillWidth: true
                                Layout.topMargin: dialog.s(24)
                                Layout.bottomMargin: dialog.s(24)
                                visible: ctl.recipeMessageKey.length > 0
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: ctl.recipeMessageKey ? L10n.current.tr(ctl.recipeMessageKey) : ""
                                textStyle: KdsType.body
                                font.pixelSize: Math.round(KdsType.body.pixelSize * 1.2)
                                tone: AppColors.tokens.textMuted
                            }
                        }
                    }

                    Rectangle {
                        objectName: "kds-tech-card-description"
                        Layout.fillWidth: true
                        implicitHeight: descColumn.implicitHeight + dialog.s(24)
                        color: AppColors.canvas
                        ColumnLayout {
                            id: descColumn
                            anchors.fill: parent
                            anchors.margins: dialog.s(12)
                            spacing: dialog.s(6)
                            KdsText {
                                text: L10n.current.tr("kds_tech_card_description")
                                textStyle: KdsType.tableHeader
                                font.pixelSize: Math.round(KdsType.tableHeader.pixelSize * 1.2)
                                tone: AppColors.tokens.textSecondary
                            }
                            KdsText {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: ctl.hasDescription ? ctl.description : L10n.current.tr("kds_tech_card_empty")
                                textStyle: KdsType.body
                                font.pixelSize: Math.round(KdsType.body.pixelSize * 1.2)
                                lineHeightMode: Text.ProportionalHeight
                                lineHeight: 1.3
                                tone: ctl.hasDescription ? AppColors.tokens.textPrimary : AppColors.tokens.textMuted
                            }
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppColors.hairline }
        Item {
            Layout.fillWidth: true
            implicitHeight: dialog.s(72)
            Rectangle {
                objectName: "kds-tech-card-close"
                anchors.right: parent.right
                anchors.rightMargin: dialog.s(16)
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: closeText.implicitWidth + dialog.s(32)
                implicitHeight: dialog.s(48)
                color: closePress.pressed ? AppColors.alpha(AppColors.brand, 0.12) : "transparent"
                KdsText {
                    id: closeText
                    anchors.centerIn: parent
                    text: L10n.current.tr("kds_tech_card_close").toUpperCase()
                    textStyle: KdsType.button
                    font.pixelSize: Math.round(KdsType.button.pixelSize * 1.2)
                    font.letterSpacing: 0.8
                    tone: AppColors.brand
                }
                MouseArea {
                    id: closePress
                    anchors.fill: parent
                    onClicked: dialog.close()
                    // Quick taps in a row arrive as double clicks; each is still a tap.
                    onDoubleClicked: dialog.close()
                }
            }
        }
    }

    component TableRow: Item {
        id: tableRow
        property var cells: []
        property bool header: false
        property bool semiFinished: false
        readonly property var shares: [1, 5, 2, 2, 2]
        implicitHeight: cellsRow.implicitHeight + dialog.s(header ? 10 : 14)

        Row {
            id: cellsRow
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            Repeater {
                model: 5
                delegate: Column {
                    id: cellColumn
                    required property int index
                    width: tableRow.width * tableRow.shares[index] / 12
                    KdsText {
                        width: parent.width - dialog.s(8)
                        x: cellColumn.index >= 3 ? 0 : dialog.s(4)
                        horizontalAlignment: cellColumn.index >= 3 ? Text.AlignRight : Text.AlignLeft
                        text: tableRow.cells[cellColumn.index] ?? ""
                        textStyle: tableRow.header ? KdsType.tableHeader : KdsType.tableCell
                        font.pixelSize: Math.round((tableRow.header ? KdsType.tableHeader.pixelSize
                                                                    : KdsType.tableCell.pixelSize) * 1.25)
                        tone: tableRow.header ? AppColors.tokens.textMuted : AppColors.tokens.textPrimary
                        wrapMode: cellColumn.index === 1 ? Text.Wrap : Text.NoWrap
                        maximumLineCount: cellColumn.index === 1 ? 2 : 1
                        elide: Text.ElideRight
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.15
                    }
                    KdsText {
                        x: dialog.s(4)
                        visible: cellColumn.index === 1 && tableRow.semiFinished
                        text: L10n.current.tr("kds_tech_card_semi_finished")
                        textStyle: KdsType.caption
                        tone: AppColors.amber
                    }
                }
            }
        }
        Rectangle {
            visible: !tableRow.header
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.hairline
        }
    }
}
