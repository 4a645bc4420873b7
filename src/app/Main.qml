import QtQuick
import QtQuick.Controls
import Kds

// The root view: theme, scale and language for every page, and the screen
// gate as its only content. The window mode shows the window.
ApplicationWindow {
    id: root
    objectName: "kdsRoot"
    title: "KDS"
    width: 1280
    height: 800
    visible: false
    color: AppColors.canvas
    font.family: KdsType.fontFamily

    Behavior on color { ColorAnimation { duration: 200 } }

    palette.window: AppColors.canvas
    palette.windowText: AppColors.tokens.textPrimary
    palette.base: AppColors.theme.inputFill
    palette.alternateBase: AppColors.tokens.surfaceMuted
    palette.text: AppColors.tokens.textPrimary
    palette.button: AppColors.card
    palette.buttonText: AppColors.tokens.textPrimary
    palette.highlight: AppColors.brand
    palette.highlightedText: "white"
    palette.placeholderText: AppColors.tokens.textMuted
    palette.mid: AppColors.border
    palette.dark: AppColors.tokens.textSecondary

    Binding { target: AppColors; property: "dark"; value: KdsThemeMode.dark }
    Binding { target: AppColors; property: "colorBlindSafe"; value: KdsAppearance.colorBlindSafe }
    Binding { target: KdsScale; property: "windowWidth"; value: root.width }
    Binding { target: KdsType; property: "scale"; value: KdsScale.scale }
    Binding { target: KdsType; property: "dishScale"; value: KdsScale.dishScale }

    Loader {
        id: gate
        objectName: "kdsGate"
        anchors.fill: parent
        sourceComponent: {
            switch (ScreenGate.screen) {
            case "login": return loginScreen
            case "groups": return groupsScreen
            // The guests' board replaces the kitchen's screens; the expo
            // lives inside the home screen, on the board.
            case "home": return KdsRole.role === "customer" ? customerScreen : homeScreen
            default: return setupScreen
            }
        }
    }

    Component { id: setupScreen; SetupScreen {} }
    Component { id: loginScreen; LoginScreen {} }
    Component { id: groupsScreen; GroupPickerScreen {} }
    // The home dashboard; it pushes the kitchen board over itself.
    Component { id: homeScreen; KdsHomeScreen {} }
    Component { id: customerScreen; KdsCustomerBoard {} }
}
