#pragma once

#include "features/preferences/ThemeModeNotifier.h"

#include <QObject>
#include <QString>

#include <memory>

class KdsWindowMode;
class LocaleNotifier;

// The settings that take effect while the dialog is open: language, theme
// and full screen, each changed (and stored) by its holder at once. Cancel
// puts back what they were when the dialog opened.
class KdsSettingsLivePreview : public QObject {
    Q_OBJECT
public:
    explicit KdsSettingsLivePreview(QObject *parent = nullptr);
    ~KdsSettingsLivePreview() override;

    // Follows these holders from now on; any may be absent.
    void bind(std::shared_ptr<LocaleNotifier> locale, std::shared_ptr<ThemeModeNotifier> theme,
              std::shared_ptr<KdsWindowMode> window);
    // The current values become the ones to go back to.
    void begin();

    QString language() const;
    ThemeMode themeMode() const;
    bool isFullscreen() const;
    const std::shared_ptr<KdsWindowMode> &window() const { return m_window; }

    void setLanguage(const QString &code);
    void setThemeMode(int mode);
    void setFullscreen(bool enabled);
    // Uzbek, light and windowed.
    void restoreDefaults();
    // Back to the values at begin().
    void rollBack();

Q_SIGNALS:
    // The language, the theme or the window mode changed, by anyone.
    void changed();

private:
    QString m_entryLocale;
    ThemeMode m_entryTheme = ThemeMode::light;
    bool m_entryFullscreen = false;
    bool m_fullscreenRequested = false;

    std::shared_ptr<LocaleNotifier> m_locale;
    std::shared_ptr<ThemeModeNotifier> m_theme;
    std::shared_ptr<KdsWindowMode> m_window;
};
