/*
 * Reads and writes the language, theme and full screen straight through three shared holders,
 * keeping only a snapshot of their values for undoing. bind() attaches the holders and passes
 * their change signals on as changed(), begin() takes the snapshot and rollBack() writes it back.
 * bind() has to come before begin(), otherwise the snapshot holds the fallback values rather than
 * the holders' own.
 */
#include "KdsSettingsLivePreview.h"

#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "features/preferences/window/KdsWindowMode.h"

KdsSettingsLivePreview::KdsSettingsLivePreview(QObject *parent) : QObject(parent) {}

KdsSettingsLivePreview::~KdsSettingsLivePreview() = default;

void KdsSettingsLivePreview::bind(std::shared_ptr<LocaleNotifier> locale, std::shared_ptr<ThemeModeNotifier> theme,
                                  std::shared_ptr<KdsWindowMode> window)
{
    // Binding the same holder again leaves its connection alone, so one change does not emit
    // changed() twice. The old holder is disconnected before the member is overwritten, since that
    // may release the last reference to it.
    const auto rebind = [this](auto &member, auto next, auto signal) {
        if (member == next)
            return;
        if (member)
            disconnect(member.get(), nullptr, this, nullptr);
        member = std::move(next);
        if (member)
            connect(member.get(), signal, this, &KdsSettingsLivePreview::changed);
    };
    rebind(m_locale, std::move(locale), &LocaleNotifier::localeChanged);
    rebind(m_theme, std::move(theme), &ThemeModeNotifier::modeChanged);
    rebind(m_window, std::move(window), &KdsWindowMode::fullscreenChanged);
}

void KdsSettingsLivePreview::begin()
{
    // Cleared here and nowhere else, so a request from an earlier opening does not force a window
    // call in this one's rollBack().
    m_fullscreenRequested = false;
    m_entryLocale = language();
    m_entryTheme = themeMode();
    m_entryFullscreen = isFullscreen();
}

QString KdsSettingsLivePreview::language() const
{
    return m_locale ? m_locale->locale() : AppLocalizations::currentLocale();
}

ThemeMode KdsSettingsLivePreview::themeMode() const
{
    return m_theme ? m_theme->mode() : ThemeMode::light;
}

bool KdsSettingsLivePreview::isFullscreen() const
{
    return m_window && m_window->isFullscreen();
}

void KdsSettingsLivePreview::setLanguage(const QString &code)
{
    if (m_locale)
        m_locale->setLocale(code);
}

void KdsSettingsLivePreview::setThemeMode(int mode)
{
    if (m_theme)
        m_theme->setMode(ThemeModeNotifier::fromValue(mode));
}

void KdsSettingsLivePreview::setFullscreen(bool enabled)
{
    if (!m_window)
        return;
    // Records the request whatever the window answers. Opened windowed and switched to full
    // screen, isFullscreen() may still be false and equal the entry value; this flag makes
    // rollBack() ask for windowed anyway.
    m_fullscreenRequested = true;
    (void)m_window->setFullscreen(enabled);
}

void KdsSettingsLivePreview::restoreDefaults()
{
    if (m_locale)
        m_locale->setLocale(LocaleNotifier::fallback());
    if (m_theme)
        m_theme->setMode(ThemeMode::light);
    setFullscreen(false);
}

void KdsSettingsLivePreview::rollBack()
{
    if (m_locale && m_locale->locale() != m_entryLocale)
        m_locale->setLocale(m_entryLocale);
    if (m_theme && m_theme->mode() != m_entryTheme)
        m_theme->setMode(m_entryTheme);
    // A switch asked for a moment ago may not have landed yet: asking for the
    // opening's mode again is harmless, since a switch to the current mode does nothing.
    if (m_window && (m_window->isFullscreen() != m_entryFullscreen || m_fullscreenRequested))
        (void)m_window->setFullscreen(m_entryFullscreen);
}
