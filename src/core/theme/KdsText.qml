pragma ComponentBehavior: Bound
import QtQuick
import Kds

// A text drawn in one of the named styles. `tone` is the colour for styles
// that take one; styles fixed to white ignore it.
Text {
    property var textStyle: KdsType.body
    property color tone: AppColors.tokens.textPrimary

    color: textStyle.hasColor ? textStyle.color : tone
    font.family: KdsType.fontFamily
    font.pixelSize: Math.max(1, Math.round(textStyle.pixelSize))
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    font.strikeout: textStyle.lineThrough
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(textStyle.pixelSize * textStyle.lineHeight)
    verticalAlignment: Text.AlignVCenter
}
