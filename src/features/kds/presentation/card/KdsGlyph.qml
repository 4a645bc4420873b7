import QtQuick
import Kds

// One icon of the Material Design font by name, for the board's icons the
// shared icon table does not hold yet.
Text {
    property string name
    property real size: KdsScale.current.s(20)

    readonly property var codes: ({
        "restaurant": 0xe56c, "delivery_dining": 0xea72, "takeout_dining": 0xea74,
        "menu": 0xe5d2, "home": 0xe88a, "settings": 0xe8b8, "receipt_long": 0xef6e,
        "list": 0xe896, "wifi_off": 0xe648, "done_all": 0xe877, "check": 0xe5ca,
        "logout": 0xe9ba, "chevron_right": 0xe5cc, "timer": 0xe425, "person": 0xe7fd,
        "undo": 0xe166, "close": 0xe5cd, "check_circle": 0xe86c, "history": 0xe889,
        "format_list_numbered": 0xe242
    })

    color: AppColors.tokens.textPrimary
    text: codes[name] !== undefined ? String.fromCharCode(codes[name]) : ""
    font.family: KdsIcons.family
    font.pixelSize: Math.max(1, Math.round(size))
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
}
