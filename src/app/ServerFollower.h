#pragma once

#include "features/setup/data/ServerRelocation.h"

#include <QObject>

#include <chrono>
#include <memory>

class AppContainer;
class QDateTime;
class ServerHealthCheck;
class TimerHandle;
struct DiscoveredServer;
struct KdsState;

// Lets the display follow its POS server to a new address. While the board
// cannot reach the stored server (its data stale, or never loaded after 20 s
// of tries), the server's advertisement is watched (ServerRelocation); when
// the server of the stored branch answers elsewhere, that address is stored
// and the connection rebuilt, as the setup screen does after a save.
class ServerFollower : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCheckInterval{5'000};
    static constexpr int kFailuresBeforeFirstLoad = 4;

    explicit ServerFollower(AppContainer &container, QObject *parent = nullptr);
    ~ServerFollower() override;

    // The board has not reached its server for a while: stale, or no first
    // load after four tries (a display started while the server was away).
    static bool serverUnreachable(const KdsState &board, const QDateTime &now);

private:
    void check();
    void follow(const DiscoveredServer &server);

    AppContainer &m_container;
    ServerHealthCheck *m_health;
    std::unique_ptr<ServerRelocation> m_relocation;
    std::unique_ptr<TimerHandle> m_timer;
};
