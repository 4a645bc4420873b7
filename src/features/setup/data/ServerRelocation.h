#pragma once

#include "features/setup/data/DiscoveredServer.h"
#include "features/setup/data/DnsSdBrowser.h"
#include "features/setup/data/ServerHealth.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Scheduler;
class TimerHandle;

// Finds the POS server again after it moved to another address (a new DHCP
// lease after its PC restarted). While watching, it keeps a DNS-SD browse
// open and asks the stored address for its health every 10 s; it
// takes an advertised instance as the stored server moved there only when
// it carries the stored branch id, answers its health check, and the stored
// address did not answer its last one. Then it says so once and stops.
// A server set up over https is followed only over https: the advertised
// address and port are asked with the https scheme, and taken only when the
// certificate there is one this machine trusts; one warning per address says
// why one that answered was not taken. An http server is followed over http.
class ServerRelocation : public QObject {
    Q_OBJECT
public:
    // GET <base>/health, logging nothing: healthy only for a 200.
    using HealthCheck = std::function<QFuture<ServerHealthReport>(const QString &healthUrl)>;
    static constexpr std::chrono::milliseconds kPollInterval{1'000};
    // An instance that was looked at is looked at again no sooner than this.
    static constexpr std::chrono::milliseconds kRecheckAfter{10'000};

    ServerRelocation(std::shared_ptr<DnsSdBrowser> browser, HealthCheck health, Scheduler &scheduler,
                     QObject *parent = nullptr);
    ~ServerRelocation() override;

    // Starts watching for the server of this branch at any other address; a
    // watch already running for the same server carries on.
    void watch(const QString &storedBaseUrl, const QString &branchId);
    void stop();
    bool isWatching() const { return m_watching; }

    static bool sameServer(const QString &a, const QString &b);
    // Where an advertised server is looked for: its address as advertised
    // (http), or with the https scheme when the stored server is https.
    static QString candidateUrl(const QString &advertisedBaseUrl, const QString &storedBaseUrl);

Q_SIGNALS:
    void moved(const DiscoveredServer &server);
    // An instance of the branch elsewhere that was looked at and not taken.
    void passedOver(const QString &baseUrl);

private:
    void poll();
    void probeStored();
    void check(const DiscoveredServer &candidate);
    void warnNotTaken(const DiscoveredServer &candidate, const ServerHealthReport &report);
    void releaseBrowse();

    std::shared_ptr<DnsSdBrowser> m_browser;
    HealthCheck m_health;
    Scheduler &m_scheduler;
    bool m_watching = false;
    quint64 m_watch = 0; // answers of an earlier watch are dropped
    QString m_stored;
    QString m_branch;
    std::shared_ptr<DnsSdDiscovery> m_handle;
    std::unique_ptr<TimerHandle> m_pollTimer;
    QHash<QString, QDateTime> m_checkedAt;
    bool m_checking = false;
    std::optional<bool> m_storedAnswers; // the stored address's last health check
    QDateTime m_storedProbedAt;
    bool m_storedProbing = false;
    QSet<QString> m_warned; // addresses already warned about, for this stored server
};
