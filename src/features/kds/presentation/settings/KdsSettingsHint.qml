pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// A line under the choices of the settings dialog: grey for information, red
// for a warning.
KdsText {
    property bool warning: false
    Layout.fillWidth: true
    textStyle: KdsType.body
    tone: warning ? AppColors.kds.dialogWarning : AppColors.kds.dialogHint
    wrapMode: Text.Wrap
}
