#pragma once

#include "core/providers/AppContainer.h"
#include "features/kds/presentation/store/KdsAlertDetector.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class KdsNotifier;
class KdsSoundSettingsNotifier;
class SoundPlayer;

// Sounds the board's news: after every successful load, the most urgent of
// the due sounds that the settings let play, once.
class KdsSoundAlerts : public QObject {
    Q_OBJECT
public:
    KdsSoundAlerts(KdsNotifier &board, std::shared_ptr<KdsSoundSettingsNotifier> settings,
                   std::shared_ptr<SoundPlayer> player, QObject *parent = nullptr);

    // The sound that plays for these due sounds; none when all are off.
    std::optional<AlertSound> choose(const KdsAlertSet &due) const;
    // Plays one sound as the settings say, whether or not it is off (the
    // settings dialog's Play button).
    void preview(AlertSound sound, double volume);

private:
    void onFeedLoaded();

    QPointer<KdsNotifier> m_board;
    std::shared_ptr<KdsSoundSettingsNotifier> m_settings;
    std::shared_ptr<SoundPlayer> m_player;
    KdsAlertDetector m_detector;
};

// Rebuilt with the board store: a new server's first load is no news.
extern const Provider<KdsSoundAlerts> kdsSoundAlertsProvider;
