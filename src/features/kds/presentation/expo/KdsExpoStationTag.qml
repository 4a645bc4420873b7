import QtQuick
import Kds

// A line's station on the expo: a square in the station's colour (the
// settings dialog's) and its name.
Rectangle {
    id: tag
    // {id, name, color, hasColor}; no colour for a station without a well-formed code.
    required property var station

    objectName: "kds-expo-station-tag"
    readonly property bool hasColor: tag.station.hasColor === true
    color: AppColors.tokens.surfaceMuted
    border.color: tag.hasColor ? tag.station.color : AppColors.border
    border.width: 1
    implicitWidth: label.x + label.implicitWidth + KdsScale.current.s(5)
    implicitHeight: label.implicitHeight + KdsScale.current.s(2)

    Rectangle {
        id: swatch
        x: KdsScale.current.s(4)
        anchors.verticalCenter: parent.verticalCenter
        width: KdsScale.current.s(8)
        height: width
        color: tag.hasColor ? tag.station.color : AppColors.tokens.textMuted
    }
    KdsText {
        id: label
        x: swatch.x + swatch.width + KdsScale.current.s(4)
        anchors.verticalCenter: parent.verticalCenter
        text: tag.station.name
        textStyle: KdsType.tag
        tone: AppColors.tokens.textSecondary
        font.weight: 600
    }
}
