pragma ComponentBehavior: Bound
import QtQuick
import Kds

// One cell per language in the table's order; the current one is green.
Row {
    id: languages
    objectName: "kdsEntryLanguageSwitch"
    spacing: 0

    Repeater {
        model: L10n.supportedLocales
        delegate: Rectangle {
            id: cell
            required property string modelData
            readonly property bool current: L10n.language === modelData
            objectName: "kdsEntryLang_" + modelData
            width: label.implicitWidth + KdsScale.current.s(24)
            height: KdsScale.current.s(34)
            color: current ? AppColors.brand : (tap.pressed ? Qt.rgba(1, 1, 1, 0.12) : "transparent")
            border.color: current ? AppColors.brand : Qt.rgba(1, 1, 1, 0.28)
            border.width: 1

            KdsText {
                id: label
                anchors.centerIn: parent
                textStyle: KdsType.navLabel
                tone: cell.current ? "white" : Qt.rgba(1, 1, 1, 0.85)
                text: L10n.current.tr("entry_lang_" + cell.modelData)
            }
            TapHandler {
                id: tap
                onTapped: L10n.language = cell.modelData
            }
        }
    }
}
