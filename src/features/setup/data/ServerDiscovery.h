#pragma once

#include "features/setup/data/DiscoveredServer.h"
#include "features/setup/data/DnsSdBrowser.h"

#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QMap>

#include <memory>
#include <optional>

class Scheduler;

// Looks for the POS server's DNS-SD advertisement and picks one instance.
// Keeps nothing between calls; each owner creates its own.
class ServerDiscovery {
public:
    static constexpr const char *serviceType = "_tarlon-pos._tcp";
    static constexpr const char *branchIdKey = "branchId";
    static constexpr int timeLimitMs = 5000;
    static constexpr int settleMs = 500;
    static constexpr int pollIntervalMs = 200;

    ServerDiscovery(std::shared_ptr<DnsSdBrowser> browser, Scheduler &scheduler);
    // Over the system's Avahi daemon.
    explicit ServerDiscovery(Scheduler &scheduler);
    // A search still running ends with an absent result and stops its browse.
    ~ServerDiscovery();

    ServerDiscovery(const ServerDiscovery &) = delete;
    ServerDiscovery &operator=(const ServerDiscovery &) = delete;

    // Never fails: every failure ends as an absent result.
    QFuture<std::optional<DiscoveredServer>> findOne();

    static std::optional<QHostAddress> chooseBestAddress(const std::optional<QList<QHostAddress>> &addresses);
    // Entries whose value is absent or not strict UTF-8 are left out.
    static QMap<QString, QString>
    decodeTxt(const std::optional<QMap<QString, std::optional<QByteArray>>> &txt);
    static std::optional<DiscoveredServer> toDiscoveredServer(const DnsSdService &service);

    struct Search;

private:
    std::shared_ptr<DnsSdBrowser> m_browser;
    Scheduler &m_scheduler;
    QList<std::weak_ptr<Search>> m_searches;
};
