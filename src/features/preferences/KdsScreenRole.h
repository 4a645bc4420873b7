#pragma once

#include "core/providers/AppContainer.h"
#include "core/sound/ChimeSound.h"
#include "features/preferences/KdsSoundSettings.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

class PreferenceStore;

// What this display is for: a station's ticket screen (the kitchen, as
// always), the expediter's screen at the pass, or the board facing guests.
enum class KdsScreenRole { kitchen, expo, customer };

// "kitchen", "expo", "customer".
QString kdsScreenRoleName(KdsScreenRole role);
std::optional<KdsScreenRole> kdsScreenRoleFromName(const QString &name);

// The screen role holder, stored under "kds.screen.role". No value is the
// kitchen; a value it does not know is the kitchen too, and the log says so
// once.
class KdsScreenRoleNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString storageKey = QStringLiteral("kds.screen.role");

    explicit KdsScreenRoleNotifier(PreferenceStore &store, QObject *parent = nullptr);

    KdsScreenRole role() const { return m_role; }

    // Writes first and publishes once the value is on disk: a role changes
    // the whole screen, so it must not show one that a restart would lose.
    // A failed write publishes nothing and fails the future.
    QFuture<void> update(KdsScreenRole role);

Q_SIGNALS:
    void roleChanged();

private:
    PreferenceStore &m_store;
    KdsScreenRole m_role = KdsScreenRole::kitchen;
};

// The chimes of the two extra roles: the expo's when a ticket becomes all
// ready, the guests' board's when a number moves to Ready. Stored apart from
// the kitchen's alert sounds under "kds.sound.chimes.v1", each member read on
// its own like those.
struct KdsChimeSettings {
    static inline const QString storageKey = QStringLiteral("kds.sound.chimes.v1");

    KdsSoundChannel orderReady{true, 0.8};
    KdsSoundChannel pickupReady{true, 1.0};

    const KdsSoundChannel &channel(ChimeSound sound) const;
    KdsChimeSettings with(ChimeSound sound, const KdsSoundChannel &channel) const;

    static KdsChimeSettings fromStoredText(const std::optional<QString> &text);
    // {"orderReady":{"enabled":..,"volume":..},"pickupReady":{..}}
    QString toJson() const;

    // "orderReady", "pickupReady".
    static QString keyOf(ChimeSound sound);
    static std::optional<ChimeSound> soundOf(const QString &key);

    bool operator==(const KdsChimeSettings &) const = default;
};

// The chime settings holder: publishes at once, the write is awaited by the
// caller that wants to.
class KdsChimeSettingsNotifier : public QObject {
    Q_OBJECT
public:
    explicit KdsChimeSettingsNotifier(PreferenceStore &store, QObject *parent = nullptr);

    const KdsChimeSettings &settings() const { return m_settings; }
    QFuture<void> update(const KdsChimeSettings &settings);

Q_SIGNALS:
    void settingsChanged();

private:
    PreferenceStore &m_store;
    KdsChimeSettings m_settings;
};

// Both live for the whole run.
extern const Provider<KdsScreenRoleNotifier> kdsScreenRoleProvider;
extern const Provider<KdsChimeSettingsNotifier> kdsChimeSettingsProvider;
