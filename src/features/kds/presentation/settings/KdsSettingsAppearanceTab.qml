pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Kds

// The settings tab "Appearance": the scales and full screen, the language and
// theme (both live), the status marks and colour-blind safe colours, and the
// alert sounds.
RowLayout {
    id: tab
    required property KdsSettingsController controller
    spacing: KdsScale.current.s(16)

    KdsSettingsColumn {
        title: L10n.current.tr("set_scale")
        KdsSettingsSlider {
            objectName: "kds-settings-scale"
            from: 0.8
            to: 2.2
            value: tab.controller.scaleValue
            label: tab.controller.scaleLabel
            onMoved: (value) => tab.controller.setScale(value)
        }
        KdsSettingsHint {
            text: L10n.current.tr("set_scale_auto_hint")
        }
        KdsSettingsColumnTitle {
            Layout.topMargin: KdsScale.current.s(8)
            text: L10n.current.tr("set_dish_scale")
        }
        KdsSettingsSlider {
            objectName: "kds-settings-dish-scale"
            from: 0.85
            to: 1.6
            value: tab.controller.dishScaleValue
            label: tab.controller.dishScaleLabel
            onMoved: (value) => tab.controller.setDishScale(value)
        }
        KdsSettingsColumnTitle {
            Layout.topMargin: KdsScale.current.s(8)
            text: L10n.current.tr("set_fullscreen_label")
        }
        KdsSettingsChipRow {
            KdsSettingsChip {
                objectName: "kds-settings-fullscreen-on"
                label: L10n.current.tr("set_fullscreen_on")
                selected: tab.controller.fullscreen
                onTapped: tab.controller.setFullscreen(true)
            }
            KdsSettingsChip {
                objectName: "kds-settings-fullscreen-off"
                label: L10n.current.tr("set_fullscreen_off")
                selected: !tab.controller.fullscreen
                onTapped: tab.controller.setFullscreen(false)
            }
        }
        KdsSettingsHint {
            text: L10n.current.tr("set_fullscreen_hint")
        }
    }
    KdsSettingsColumn {
        title: L10n.current.tr("set_lang_label")
        KdsSettingsChipRow {
            Repeater {
                // The language names stay as each language writes itself.
                model: [
                    { code: "uz", name: "O'zbek" },
                    { code: "ru", name: "Русский" },
                    { code: "en", name: "English" }
                ]
                delegate: KdsSettingsChip {
                    required property var modelData
                    objectName: "kds-settings-lang-" + modelData.code
                    label: modelData.name
                    selected: tab.controller.language === modelData.code
                    onTapped: tab.controller.setLanguage(modelData.code)
                }
            }
        }
        KdsSettingsColumnTitle {
            Layout.topMargin: KdsScale.current.s(8)
            text: L10n.current.tr("set_theme_label")
        }
        KdsSettingsChipRow {
            Repeater {
                model: [
                    { key: "light", mode: 1, text: "set_light" },
                    { key: "dark", mode: 2, text: "set_dark" },
                    { key: "auto", mode: 0, text: "set_auto" }
                ]
                delegate: KdsSettingsChip {
                    required property var modelData
                    objectName: "kds-settings-theme-" + modelData.key
                    label: L10n.current.tr(modelData.text)
                    selected: tab.controller.themeMode === modelData.mode
                    onTapped: tab.controller.setThemeMode(modelData.mode)
                }
            }
        }
        // Status not by colour alone: each a switch, stored by Apply.
        KdsSettingsColumnTitle {
            Layout.topMargin: KdsScale.current.s(8)
            text: L10n.current.tr("set_status_look")
        }
        KdsSettingsChip {
            objectName: "kds-settings-status-marks"
            Layout.fillWidth: true
            label: L10n.current.tr("set_status_marks")
            selected: tab.controller.statusMarks
            onTapped: tab.controller.setStatusMarks(!tab.controller.statusMarks)
        }
        KdsSettingsChip {
            objectName: "kds-settings-color-blind-safe"
            Layout.fillWidth: true
            label: L10n.current.tr("set_color_blind_safe")
            selected: tab.controller.colorBlindSafe
            onTapped: tab.controller.setColorBlindSafe(!tab.controller.colorBlindSafe)
        }
        KdsSettingsHint {
            text: L10n.current.tr("set_status_look_hint")
        }
    }
    KdsSettingsColumn {
        title: L10n.current.tr("set_sound_title")
        Repeater {
            model: tab.controller.soundRows
            delegate: KdsSettingsSoundRow {
                onToggled: (value) => tab.controller.toggleSound(value)
                onVolumeMoved: (value, volume) => tab.controller.setSoundVolume(value, volume)
                onPlayed: (value) => tab.controller.playSound(value)
            }
        }
    }
}
