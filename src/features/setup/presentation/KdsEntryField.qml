import QtQuick
import QtQuick.Controls
import Kds

// A labelled single-line input of the manual server form.
Column {
    id: field
    property string label
    property string hint
    property string iconName
    property string text
    signal edited(string value)

    spacing: KdsScale.current.s(6)

    KdsText {
        textStyle: KdsType.caption
        tone: AppColors.tokens.textSecondary
        text: field.label
    }
    TextField {
        id: input
        objectName: field.objectName + "-input"
        width: parent.width
        height: KdsScale.current.s(46)
        enabled: field.enabled
        text: field.text
        placeholderText: field.hint
        placeholderTextColor: AppColors.tokens.textMuted
        color: AppColors.tokens.textPrimary
        selectionColor: AppColors.alpha(AppColors.brand, 0.35)
        selectedTextColor: AppColors.tokens.textPrimary
        font.family: KdsType.fontFamily
        font.pixelSize: Math.round(KdsType.body.pixelSize)
        leftPadding: KdsScale.current.s(42)
        verticalAlignment: TextInput.AlignVCenter
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        cursorDelegate: Rectangle {
            width: 2
            color: AppColors.brand
            visible: input.cursorVisible
        }
        background: Rectangle {
            color: AppColors.theme.inputFill
            border.width: input.activeFocus ? AppColors.theme.inputFocusWidth : 1
            border.color: input.activeFocus ? AppColors.theme.inputFocusBorder : AppColors.theme.inputBorder
            opacity: input.enabled ? 1 : 0.6
        }
        onTextEdited: field.edited(text)

        KdsIcon {
            anchors { left: parent.left; leftMargin: KdsScale.current.s(12); verticalCenter: parent.verticalCenter }
            name: field.iconName
            size: KdsScale.current.s(18)
            color: AppColors.tokens.textMuted
        }
    }
}
