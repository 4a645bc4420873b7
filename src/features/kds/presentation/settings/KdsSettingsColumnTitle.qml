pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The title over a column of the settings dialog, or over a group inside one.
KdsText {
    Layout.fillWidth: true
    textStyle: KdsType.sectionTitle
    wrapMode: Text.Wrap
}
