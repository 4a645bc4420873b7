#include "features/setup/data/ServerRelocation.h"

#include "core/async/Scheduler.h"
#include "core/logging/Log.h"
#include "features/setup/data/ServerDiscovery.h"

#include <QPointer>
#include <QUrl>

ServerRelocation::ServerRelocation(std::shared_ptr<DnsSdBrowser> browser, HealthCheck health, Scheduler &scheduler,
                                   QObject *parent)
    : QObject(parent), m_browser(std::move(browser)), m_health(std::move(health)), m_scheduler(scheduler)
{
}

ServerRelocation::~ServerRelocation()
{
    stop();
}

bool ServerRelocation::sameServer(const QString &a, const QString &b)
{
    const QUrl x(a);
    const QUrl y(b);
    return x.scheme() == y.scheme() && x.host().compare(y.host(), Qt::CaseInsensitive) == 0
           && x.port(80) == y.port(80);
}

void ServerRelocation::watch(const QString &storedBaseUrl, const QString &branchId)
{
    if (m_watching && m_stored == storedBaseUrl && m_branch == branchId)
        return;
    stop();
    if (branchId.isEmpty())
        return; // without a branch id nothing tells this server from another
    m_watching = true;
    const quint64 watch = m_watch;
    m_stored = storedBaseUrl;
    m_branch = branchId;
    qCDebug(lcDiscovery).noquote() << "the server at" << storedBaseUrl << "does not answer; watching for it elsewhere";
    probeStored();

    QFuture<std::shared_ptr<DnsSdDiscovery>> starting;
    try {
        starting = m_browser->startDiscovery(QString::fromLatin1(ServerDiscovery::serviceType),
                                             {.autoResolve = true, .addressFamily = DnsSdAddressFamily::IPv4});
    } catch (...) {
        qCDebug(lcDiscovery).noquote() << "cannot watch for the server:" << exceptionMessage(std::current_exception());
        return;
    }
    starting.then(this, [this, watch](QFuture<std::shared_ptr<DnsSdDiscovery>> started) {
        std::shared_ptr<DnsSdDiscovery> handle;
        try {
            handle = started.result();
        } catch (...) {
            // No DNS-SD here (no daemon, a hand-typed server): nothing to follow.
            qCDebug(lcDiscovery).noquote() << "cannot watch for the server:" << exceptionMessage(std::current_exception());
            return;
        }
        if (watch != m_watch || !m_watching) {
            if (handle)
                (void)m_browser->stopDiscovery(handle);
            return;
        }
        m_handle = handle;
        m_pollTimer = m_scheduler.startPeriodic(kPollInterval, [this] { poll(); });
        poll();
    });
}

void ServerRelocation::stop()
{
    m_watching = false;
    ++m_watch;
    m_checking = false;
    m_storedProbing = false;
    m_storedAnswers.reset();
    m_storedProbedAt = {};
    m_checkedAt.clear();
    m_pollTimer.reset();
    releaseBrowse();
}

void ServerRelocation::releaseBrowse()
{
    if (!m_handle)
        return;
    const std::shared_ptr<DnsSdDiscovery> handle = std::move(m_handle);
    try {
        (void)m_browser->stopDiscovery(handle);
    } catch (...) {
        // Stopping is best effort; the handle goes away with the last reference.
    }
}

void ServerRelocation::probeStored()
{
    // Asked ahead of time: a server that is gone may take the whole connect
    // limit to say so, and a moved one should be followed at once.
    m_storedProbing = true;
    const quint64 watch = m_watch;
    m_health(m_stored + QStringLiteral("/health")).then(this, [this, watch](bool answers) {
        if (watch != m_watch)
            return;
        m_storedProbing = false;
        m_storedAnswers = answers;
        m_storedProbedAt = m_scheduler.now();
        poll();
    });
}

void ServerRelocation::poll()
{
    if (!m_watching)
        return;
    const QDateTime now = m_scheduler.now();
    if (!m_storedProbing && m_storedProbedAt.isValid() && m_storedProbedAt.msecsTo(now) >= kRecheckAfter.count())
        probeStored();
    if (!m_handle || m_checking || !m_storedAnswers)
        return;
    for (const DnsSdService &service : m_handle->services()) {
        const std::optional<DiscoveredServer> server = ServerDiscovery::toDiscoveredServer(service);
        if (!server || server->branchId != m_branch || sameServer(server->baseUrl, m_stored))
            continue;
        const auto seen = m_checkedAt.constFind(server->baseUrl);
        if (seen != m_checkedAt.constEnd() && seen->msecsTo(now) < kRecheckAfter.count())
            continue;
        m_checkedAt.insert(server->baseUrl, now);
        // A stored server that answers has not moved (it may be failing
        // otherwise), and a second server of the branch is not ours to take.
        if (*m_storedAnswers) {
            Q_EMIT passedOver(server->baseUrl);
            continue;
        }
        check(*server);
        return;
    }
}

void ServerRelocation::check(const DiscoveredServer &candidate)
{
    m_checking = true;
    const quint64 watch = m_watch;
    m_health(candidate.baseUrl + QStringLiteral("/health")).then(this, [this, watch, candidate](bool answers) {
        if (watch != m_watch)
            return;
        m_checking = false;
        if (!answers) {
            Q_EMIT passedOver(candidate.baseUrl);
            return;
        }
        const QString from = m_stored;
        stop();
        qCInfo(lcDiscovery).noquote() << "the POS server of branch" << *candidate.branchId << "moved from" << from
                                      << "to" << candidate.baseUrl;
        Q_EMIT moved(candidate);
    });
}
