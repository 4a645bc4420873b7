import QtQuick
import Kds

// One icon of the Material Design font by name.
Text {
    property string name
    property real size: KdsScale.current.s(20)

    color: AppColors.tokens.textPrimary
    // One table for the whole display, not an object per icon drawn.
    text: KdsIcons.glyph(name)
    font.family: KdsIcons.family
    font.pixelSize: Math.max(1, Math.round(size))
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
}
