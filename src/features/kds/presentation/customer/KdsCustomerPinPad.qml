pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kds

// A cook's PIN, asked before the guests' board gives way to the settings.
// Checked with the server as at sign-in; a wrong PIN clears the dots.
Popup {
    id: pad
    required property KdsCustomerBoardController controller
    property string pin: ""

    objectName: "kds-customer-pin"
    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    modal: true
    padding: KdsScale.current.s(22)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: pin = ""
    onClosed: pin = ""

    function press(key) {
        if (pad.controller.pinBusy)
            return
        pad.controller.clearPinError()
        if (key === "⌫")
            pin = pin.slice(0, -1)
        else if (key === "OK") {
            if (pin.length > 0)
                pad.controller.verifyPin(pin)
        } else if (pin.length < 8)
            pin += key
    }

    Connections {
        target: pad.controller
        function onPinChanged() {
            if (pad.controller.pinError !== "")
                pad.pin = ""
        }
    }

    background: Rectangle {
        color: AppColors.tokens.surface
        border.color: AppColors.border
        border.width: 1
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    contentItem: Column {
        spacing: KdsScale.current.s(14)
        KdsText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.current.tr("kds_customer_pin_title")
            textStyle: KdsType.modalTitle
            tone: AppColors.tokens.textPrimary
        }
        Row {
            objectName: "kds-customer-pin-dots"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: KdsScale.current.s(10)
            height: KdsScale.current.s(16)
            Repeater {
                model: Math.max(4, pad.pin.length)
                delegate: Rectangle {
                    required property int index
                    width: KdsScale.current.s(16)
                    height: width
                    radius: width / 2
                    color: index < pad.pin.length ? AppColors.brand : "transparent"
                    border.color: AppColors.brand
                    border.width: 2
                }
            }
        }
        KdsText {
            objectName: "kds-customer-pin-error"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: pad.controller.pinError !== ""
            text: pad.controller.pinError
            textStyle: KdsType.caption
            tone: AppColors.error
        }
        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: KdsScale.current.s(8)
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "⌫", "0", "OK"]
                delegate: KdsCustomerPinKey {
                    required property string modelData
                    label: modelData
                    enabled: !pad.controller.pinBusy
                    onClicked: pad.press(modelData)
                }
            }
        }
        KdsSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: pad.controller.pinBusy
            running: visible
            size: KdsScale.current.s(24)
            color: AppColors.brand
        }
    }
}
