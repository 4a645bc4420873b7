pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// Chips of the settings dialog side by side, wrapping when the column is narrow.
Flow {
    Layout.fillWidth: true
    spacing: KdsScale.current.s(8)
}
