#pragma once

#include "core/providers/AppContainer.h"
#include "core/sound/AlertSound.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <optional>

class PreferenceStore;

// One alert sound: whether it plays and how loud (0 to 1).
struct KdsSoundChannel {
    bool enabled = true;
    double volume = 0.8;

    bool operator==(const KdsSoundChannel &) const = default;
};

// One stored channel: a missing or malformed member keeps the fallback's, a
// volume is held within 0 to 1.
KdsSoundChannel readSoundChannel(const QJsonValue &member, KdsSoundChannel fallback);
QJsonObject soundChannelJson(const KdsSoundChannel &channel);

// The alert sounds of this display. A new ticket and a stop or cancellation
// sound by default; the tick of a ticket past its target is off unless asked for.
struct KdsSoundSettings {
    static inline const QString storageKey = QStringLiteral("kds.sound.settings.v1");

    KdsSoundChannel newTicket{true, 0.8};
    KdsSoundChannel urgent{true, 1.0};
    KdsSoundChannel overdue{false, 0.5};

    const KdsSoundChannel &channel(AlertSound sound) const;
    KdsSoundSettings with(AlertSound sound, const KdsSoundChannel &channel) const;

    // Each member read on its own: a missing or malformed one keeps its
    // default, a volume is held within 0 to 1; text that is not a JSON object
    // gives the defaults.
    static KdsSoundSettings fromStoredText(const std::optional<QString> &text);
    // {"newTicket":{"enabled":..,"volume":..},"urgent":{..},"overdue":{..}}
    QString toJson() const;

    // "newTicket", "urgent", "overdue".
    static QString keyOf(AlertSound sound);
    static std::optional<AlertSound> soundOf(const QString &key);

    bool operator==(const KdsSoundSettings &) const = default;
};

// The sound settings holder.
class KdsSoundSettingsNotifier : public QObject {
    Q_OBJECT
public:
    explicit KdsSoundSettingsNotifier(PreferenceStore &store, QObject *parent = nullptr);

    const KdsSoundSettings &settings() const { return m_settings; }

    // Publishes at once, then starts the write without waiting; a failed
    // write is logged and the published value stays for this run.
    void update(const KdsSoundSettings &settings);

Q_SIGNALS:
    void settingsChanged();

private:
    PreferenceStore &m_store;
    KdsSoundSettings m_settings;
};

// Lives for the whole run.
extern const Provider<KdsSoundSettingsNotifier> kdsSoundSettingsProvider;
