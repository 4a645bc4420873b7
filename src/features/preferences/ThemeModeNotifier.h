#pragma once

#include "core/providers/AppContainer.h"

#include <QFuture>
#include <QObject>
#include <QString>

class PreferenceStore;

// Stored as these integers under "theme_mode".
enum class ThemeMode { system = 0, light = 1, dark = 2 };

// The theme mode holder. Light became the default at one point: the first
// start after that switches every display to light once, whatever it held.
class ThemeModeNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int mode READ modeValue NOTIFY modeChanged)
public:
    static inline const QString storageKey = QStringLiteral("theme_mode");
    static inline const QString migratedKey = QStringLiteral("kds.theme.lightDefault.migrated");

    explicit ThemeModeNotifier(PreferenceStore &store, QObject *parent = nullptr);

    ThemeMode mode() const { return m_mode; }
    int modeValue() const { return static_cast<int>(m_mode); }

    // Publishes at once and starts the write without waiting for it.
    void setMode(ThemeMode mode);
    // An integer outside 0 to 2 is held within that range.
    Q_INVOKABLE void setMode(int mode) { setMode(fromValue(mode)); }

    static ThemeMode fromValue(int value);

Q_SIGNALS:
    void modeChanged();

private:
    void write(const QString &key, const QFuture<void> &future);

    PreferenceStore &m_store;
    ThemeMode m_mode = ThemeMode::light;
};

// Lives for the whole run.
extern const Provider<ThemeModeNotifier> themeModeProvider;
