import QtQuick
import QtQuick.Controls
import Kds

ApplicationWindow {
    id: root
    objectName: "kdsRoot"
    title: "KDS"
    width: 1280
    height: 800
    visible: true

    Loader {
        id: gate
        objectName: "kdsGate"
        anchors.fill: parent
        sourceComponent: {
            switch (ScreenGate.screen) {
            case "login": return loginScreen
            case "groups": return groupsScreen
            case "home": return homeScreen
            default: return setupScreen
            }
        }
    }

    // The entry screens replace these titled pages as they land.
    Component { id: setupScreen; GatePage { objectName: "SetupScreen"; title: "Server setup" } }
    Component { id: loginScreen; GatePage { objectName: "LoginScreen"; title: "PIN sign-in" } }
    Component { id: groupsScreen; GatePage { objectName: "GroupPickerScreen"; title: "Stations" } }
    Component { id: homeScreen; GatePage { objectName: "KdsHomeScreen"; title: "Home" } }
}
