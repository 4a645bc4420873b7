/*
 * Checks on a periodic timer whether the board has lost its server and turns the search for a new
 * address on or off to match. A found server comes back through the moved signal; its address is
 * saved and the connection configuration invalidated, so the next check reads the new values.
 */
#include "ServerFollower.h"

#include "features/setup/data/ServerHealthCheck.h"
#include "core/async/Scheduler.h"
#include "core/logging/Log.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/setup/data/AvahiDnsSdBrowser.h"

#include <QPointer>

ServerFollower::ServerFollower(AppContainer &container, QObject *parent)
    : QObject(parent), m_container(container)
{
    Scheduler &scheduler = *container.read(schedulerProvider);
    // As a child object it is deleted after the members, so it outlives m_relocation, whose probe
    // callback uses it.
    m_health = new ServerHealthCheck(scheduler, this);
    m_relocation = std::make_unique<ServerRelocation>(
        std::make_shared<AvahiDnsSdBrowser>(), [this](const QString &url) { return m_health->probe(url); }, scheduler);
    connect(m_relocation.get(), &ServerRelocation::moved, this, &ServerFollower::follow);
    m_timer = scheduler.startPeriodic(kCheckInterval, [this] { check(); });
}

ServerFollower::~ServerFollower() = default;

void ServerFollower::check()
{
    // Only a board that runs says anything about the server; nothing is built here.
    if (!m_container.isBuilt(kdsNotifierProvider)) {
        m_relocation->stop();
        return;
    }
    const bool unreachable =
        serverUnreachable(m_container.read(kdsNotifierProvider)->state(), m_container.read(schedulerProvider)->now());
    const auto config = m_container.read(connectionConfigProvider);
    const std::optional<QString> baseUrl = config->baseUrl();
    const std::optional<QString> branchId = config->branchId();
    if (!unreachable || !baseUrl || !branchId) {
        m_relocation->stop();
        return;
    }
    m_relocation->watch(*baseUrl, *branchId);
}

bool ServerFollower::serverUnreachable(const KdsState &board, const QDateTime &now)
{
    // After a first load only staleness counts. Before it, three failures in a row give false and
    // the fourth gives true.
    return board.lastSuccessAt ? board.isStale(now) : board.consecutiveFailures >= kFailuresBeforeFirstLoad;
}

void ServerFollower::follow(const DiscoveredServer &server)
{
    const auto config = m_container.read(connectionConfigProvider);
    // Stored in memory at once; a disk that refuses is the store's to report.
    QPointer<ServerFollower> self(this);
    // Taking the future itself lets the continuation run after a failed save too. The save may
    // outlast this object, hence the guard.
    config->save(server.baseUrl, server.branchId).then([self](QFuture<void>) {
        if (self)
            self->m_container.invalidate(connectionConfigProvider);
    });
}
