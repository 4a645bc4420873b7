pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// One of the three columns of a settings tab: a title, then what is put in it.
ColumnLayout {
    property alias title: columnTitle.text
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Layout.alignment: Qt.AlignTop
    spacing: KdsScale.current.s(8)
    KdsSettingsColumnTitle {
        id: columnTitle
        Layout.bottomMargin: KdsScale.current.s(2)
    }
}
