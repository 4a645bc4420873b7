/*
 * Finds where a server of a known branch has gone when its stored address stops answering. watch()
 * probes the stored address and starts a DNS-SD browse side by side, and poll() considers
 * candidates only once it has both the browse handle and the probe's answer. It passes one
 * candidate at a time to check(); a healthy one ends the watch and is announced with moved(). The
 * browse and health callbacks compare the m_watch number they captured with the current one, so
 * late answers to an ended watch are dropped.
 */
#include "features/setup/data/ServerRelocation.h"

#include "core/async/Futures.h"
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

namespace {

bool isSecure(const QString &baseUrl)
{
    return QUrl(baseUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

} // namespace

bool ServerRelocation::sameServer(const QString &a, const QString &b)
{
    const QUrl x(a);
    const QUrl y(b);
    return x.scheme().compare(y.scheme(), Qt::CaseInsensitive) == 0
           && x.host().compare(y.host(), Qt::CaseInsensitive) == 0 && portOf(x) == portOf(y);
}

QString ServerRelocation::candidateUrl(const QString &advertisedBaseUrl, const QString &storedBaseUrl)
{
    if (!isSecure(storedBaseUrl))
        return advertisedBaseUrl;
    QUrl url(advertisedBaseUrl);
    url.setScheme(QStringLiteral("https"));
    return url.toString(QUrl::FullyEncoded);
}

void ServerRelocation::watch(const QString &storedBaseUrl, const QString &branchId)
{
    // Repeating the call for the same server leaves the running watch, its browse and its recheck
    // times alone.
    if (m_watching && m_stored == storedBaseUrl && m_branch == branchId)
        return;
    // Compared before the members are overwritten. stop() leaves m_warned alone, so watching the
    // same server again does not repeat its warnings.
    if (m_stored != storedBaseUrl || m_branch != branchId)
        m_warned.clear();
    stop();
    // Placed after stop(), so an empty branch id still ends an earlier watch.
    if (branchId.isEmpty())
        return; // without a branch id nothing tells this server from another
    m_watching = true;
    // Read after stop(), which has just raised the number.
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
    whenDone(starting, this, [this, watch](QFuture<std::shared_ptr<DnsSdDiscovery>> started) {
        std::shared_ptr<DnsSdDiscovery> handle;
        try {
            handle = started.result();
        } catch (...) {
            // No DNS-SD here (no daemon, a hand-typed server): nothing to follow.
            qCDebug(lcDiscovery).noquote() << "cannot watch for the server:" << exceptionMessage(std::current_exception());
            return;
        }
        // The watch ended or was replaced while the browse was starting. stop() never saw this
        // handle, so it is stopped here.
        if (watch != m_watch || !m_watching) {
            if (handle)
                (void)m_browser->stopDiscovery(handle);
            return;
        }
        m_handle = handle;
        m_pollTimer = m_scheduler.startPeriodic(kPollInterval, [this] { poll(); });
        // Looks at once, so services already listed do not wait a whole interval.
        poll();
    });
}

void ServerRelocation::stop()
{
    m_watching = false;
    // Makes pending callbacks stale. They return before clearing their own flags, which is why the
    // flags are reset here; otherwise the next watch would wait for answers that no longer count.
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
    // Empties the member first, so a stop that throws leaves no handle behind to be stopped again.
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
    whenDone(m_health(m_stored + QStringLiteral("/health")), this, [this, watch](QFuture<ServerHealthReport> checked) {
        if (checked.resultCount() == 0) // given up with the check's owner
            return;
        const ServerHealthReport report = checked.result();
        if (watch != m_watch)
            return;
        m_storedProbing = false;
        m_storedAnswers = report.health == ServerHealth::Healthy;
        m_storedProbedAt = m_scheduler.now();
        // Candidates may have been waiting for this answer, so they are looked at without waiting
        // for the timer.
        poll();
    });
}

void ServerRelocation::poll()
{
    if (!m_watching)
        return;
    const QDateTime now = m_scheduler.now();
    // The age counts from the last answer, not from the request. While a new probe runs, the
    // previous answer stays in use below.
    if (!m_storedProbing && m_storedProbedAt.isValid() && m_storedProbedAt.msecsTo(now) >= kRecheckAfter.count())
        probeStored();
    if (!m_handle || m_checking || !m_storedAnswers)
        return;
    for (const DnsSdService &service : m_handle->services()) {
        std::optional<DiscoveredServer> server = ServerDiscovery::toDiscoveredServer(service);
        // A service without a branch id never matches, so candidates passed to check() have one
        // and it can be dereferenced there.
        if (!server || server->branchId != m_branch)
            continue;
        server->baseUrl = candidateUrl(server->baseUrl, m_stored);
        // The stored server's own advertisement is no move.
        if (sameServer(server->baseUrl, m_stored))
            continue;
        const auto seen = m_checkedAt.constFind(server->baseUrl);
        if (seen != m_checkedAt.constEnd() && seen->msecsTo(now) < kRecheckAfter.count())
            continue;
        // Stamped before the verdict is known, so a failing candidate does not block the others:
        // with A and B listed, A is checked first, and after it fails the next poll skips A and
        // checks B.
        m_checkedAt.insert(server->baseUrl, now);
        // A stored server that answers has not moved (it may be failing
        // otherwise), and a second server of the branch is not ours to take.
        if (*m_storedAnswers) {
            Q_EMIT passedOver(server->baseUrl);
            continue;
        }
        check(*server);
        // One check at a time; the remaining services are considered by a later poll.
        return;
    }
}

void ServerRelocation::check(const DiscoveredServer &candidate)
{
    m_checking = true;
    const quint64 watch = m_watch;
    const QString url = candidate.baseUrl + QStringLiteral("/health");
    whenDone(m_health(url), this, [this, watch, candidate](QFuture<ServerHealthReport> checked) {
        if (checked.resultCount() == 0) // given up with the check's owner
            return;
        const ServerHealthReport report = checked.result();
        if (watch != m_watch)
            return;
        // Cleared whatever the verdict, so after a failure the watch goes on and poll() can try
        // the next candidate.
        m_checking = false;
        if (report.health != ServerHealth::Healthy) {
            warnNotTaken(candidate, report);
            Q_EMIT passedOver(candidate.baseUrl);
            return;
        }
        const QString from = m_stored;
        // Stops before announcing, so a receiver of moved() may start a new watch without having
        // it ended here.
        stop();
        qCInfo(lcDiscovery).noquote() << "the POS server of branch" << *candidate.branchId << "moved from" << from
                                      << "to" << candidate.baseUrl;
        Q_EMIT moved(candidate);
    });
}

void ServerRelocation::warnNotTaken(const DiscoveredServer &candidate, const ServerHealthReport &report)
{
    // A server that does not answer at all may be starting: looked at again
    // quietly. One that answers over a connection this machine refuses is
    // said once, with why.
    QString why;
    if (report.health == ServerHealth::UntrustedCertificate)
        why = report.reason; // Qt's reasons, as the setup screen logs them
    else if (report.health == ServerHealth::NotSecure)
        why = QStringLiteral("it does not answer over https (") + report.reason + QLatin1Char(')');
    else
        return;
    // An unreachable server has returned above without being recorded, so a certificate refusal
    // from the same address later is still reported.
    if (m_warned.contains(candidate.baseUrl))
        return;
    m_warned.insert(candidate.baseUrl);
    qCWarning(lcDiscovery).noquote() << "the POS server of branch" << *candidate.branchId << "is advertised at"
                                     << candidate.baseUrl << "but is not followed there from" << m_stored + ':'
                                     << why + QStringLiteral("; a server set up over https is followed only to an "
                                                             "https address whose certificate this machine trusts");
}
