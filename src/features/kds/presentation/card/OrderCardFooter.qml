import QtQuick
import QtQuick.Controls
import Kds

// The one ticket-level step the ticket allows: serve a paid, finished ticket
// or acknowledge a stop; else the paid or frozen hint; else nothing.
Column {
    id: footer
    required property KdsTicketCard card
    property bool interactive: true

    readonly property bool hasButton: card.footer === "serve" || card.footer === "acknowledgeStop"

    Rectangle { width: footer.width; height: 1; color: AppColors.hairline }

    Button {
        id: action
        objectName: "kds-ticket-action"
        visible: footer.hasButton
        width: footer.width
        height: KdsScale.current.s(34)
        enabled: footer.interactive
        background: Rectangle {
            color: footer.card.footer === "acknowledgeStop" ? AppColors.error : AppColors.kds.ticketAction
            opacity: action.down ? 0.85 : 1.0
        }
        contentItem: KdsText {
            text: footer.card.footerText
            textStyle: KdsType.button
            tone: "white"
            color: "white"
            font.letterSpacing: 0.6
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        onClicked: footer.card.runFooterAction()
    }

    KdsText {
        objectName: "kds-ticket-hint"
        visible: !footer.hasButton
        width: footer.width
        topPadding: KdsScale.current.s(6)
        bottomPadding: KdsScale.current.s(6)
        leftPadding: KdsScale.current.s(8)
        rightPadding: KdsScale.current.s(8)
        text: footer.card.footerText
        textStyle: KdsType.caption
        tone: AppColors.tokens.textMuted
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.1
    }
}
