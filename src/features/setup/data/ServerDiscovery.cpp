/*
 * Runs a time-limited DNS-SD browse and reduces it to at most one server. findOne() creates a
 * Search and starts the browse; poll() then rereads the service list until an address has been
 * known for the settle time or the time limit is reached. finish() returns the first service that
 * toDiscoveredServer() accepts. A running Search owns itself through keepAlive, while the
 * ServerDiscovery holds weak references so that its destructor can abandon it. The finished flag
 * is set before the result is completed, so each search answers once.
 */
#include "features/setup/data/ServerDiscovery.h"

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"
#include "core/logging/Log.h"
#include "features/setup/data/AvahiDnsSdBrowser.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <exception>

// State of one findOne() call, shared by the start continuation, the poll timer and the owner's
// destructor.
struct ServerDiscovery::Search {
    std::shared_ptr<DnsSdBrowser> browser;
    Scheduler *scheduler = nullptr;
    Completer<std::optional<DiscoveredServer>> result;
    std::shared_ptr<DnsSdDiscovery> handle;
    std::unique_ptr<TimerHandle> pollTimer;
    // Holds the search while it runs; dropped once it has its result.
    std::shared_ptr<Search> keepAlive;
    QDateTime startedAt;
    // Set by the first poll that sees a service with an address and not reset afterwards, even if
    // that service leaves the list.
    std::optional<QDateTime> firstSeenAt;
    bool finished = false;

    qint64 msSince(const QDateTime &t) const { return t.msecsTo(scheduler->now()); }

    void poll(const std::shared_ptr<Search> &self)
    {
        if (finished)
            return;
        // Counted from the moment the browse was running, not from the findOne() call. The test
        // comes before the services are read, so a search without any address still ends, at the
        // first poll at or after 5000 ms.
        if (msSince(startedAt) >= timeLimitMs) {
            finish();
            return;
        }
        const QList<DnsSdService> snapshot = handle->services();
        for (const DnsSdService &service : snapshot) {
            if (!service.addresses || service.addresses->isEmpty())
                continue;
            if (!firstSeenAt)
                firstSeenAt = scheduler->now();
            // Leaves time for entries to be filled in and other instances to appear. An address
            // first seen at 400 ms has waited 200 ms at the 600 ms poll and 400 ms at the 800 ms
            // poll; the 1000 ms poll finds 600 and finishes.
            if (msSince(*firstSeenAt) >= settleMs) {
                finish();
                return;
            }
            // One service with an address is enough to run the settle clock, so the rest need no
            // look.
            break;
        }
        // The search owns the timer, so a strong pointer in the callback would form a cycle and
        // keep both alive.
        std::weak_ptr<Search> weak = self;
        pollTimer = scheduler->startOneShot(std::chrono::milliseconds(pollIntervalMs), [weak] {
            if (auto search = weak.lock())
                search->poll(search);
        });
    }

    void finish()
    {
        if (finished)
            return;
        finished = true;
        release();
        QList<DnsSdService> services;
        if (handle) {
            // The list must be read before stopBrowse(), which moves the handle away.
            services = handle->services();
            stopBrowse();
        }
        std::optional<DiscoveredServer> found;
        // List order decides: the first service with a usable port and address wins, even if a
        // later one carries more data.
        for (const DnsSdService &service : std::as_const(services)) {
            if ((found = toDiscoveredServer(service)))
                break;
        }
        if (found)
            qCDebug(lcDiscovery).noquote() << "Found" << found->name << "at" << found->baseUrl;
        else
            qCDebug(lcDiscovery) << "No POS server advertised on the network";
        result.complete(found);
    }

    // The result stands whatever the stop does, so it is neither awaited nor
    // allowed to fail the search.
    void stopBrowse()
    {
        // Leaves the member null, so the browse cannot be stopped twice, and keeps the discovery
        // alive during the call.
        auto stopping = std::move(handle);
        try {
            // Taking the future rather than its value makes the continuation run for a failed stop
            // as well. The future is finished by then, so waitForFinished() does not block; it
            // only rethrows the stored exception for logging.
            browser->stopDiscovery(stopping).then([](QFuture<void> done) {
                try {
                    done.waitForFinished();
                } catch (const std::exception &e) {
                    qCDebug(lcDiscovery) << "mDNS stopDiscovery failed:" << e.what();
                } catch (...) {
                }
            });
        } catch (const std::exception &e) {
            qCDebug(lcDiscovery) << "mDNS stopDiscovery failed:" << e.what();
        } catch (...) {
        }
    }

    // Ends the search without looking at what was found. If the browse is still starting there is
    // no handle yet; the continuation in findOne() later sees the finished flag and stops the
    // browse itself.
    void abandon()
    {
        if (finished)
            return;
        finished = true;
        release();
        if (handle)
            stopBrowse();
        result.complete(std::nullopt);
    }

    // finish() may run inside the poll timer's own callback, so the timer
    // and the last hold on the search go away later, as deleteLater would.
    void release()
    {
        if (pollTimer)
            pollTimer->cancel();
        std::shared_ptr<TimerHandle> timer(std::move(pollTimer));
        std::shared_ptr<Search> keep = std::move(keepAlive);
        // Without an application object nothing can be queued, and both references are dropped
        // when this function returns.
        if (auto *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [timer, keep] {}, Qt::QueuedConnection);
    }
};

ServerDiscovery::ServerDiscovery(std::shared_ptr<DnsSdBrowser> browser, Scheduler &scheduler)
    : m_browser(std::move(browser)), m_scheduler(scheduler)
{
}

ServerDiscovery::ServerDiscovery(Scheduler &scheduler)
    : ServerDiscovery(std::make_shared<AvahiDnsSdBrowser>(), scheduler)
{
}

ServerDiscovery::~ServerDiscovery()
{
    for (const auto &weak : std::as_const(m_searches)) {
        if (auto search = weak.lock())
            search->abandon();
    }
}

namespace {

// The branch id goes out as a request header, and Qt sends header values as
// they are: a line break in an advertisement would add headers (or a whole
// request) of the advertiser's choosing. Such a value is no branch id.
bool fitsHeader(const QString &value)
{
    // Control characters and DEL disqualify the value: "b1\r\nX: y" fails at the carriage return,
    // 0x0d. A tab fails too, while an empty value and non-ASCII text pass.
    return std::none_of(value.cbegin(), value.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

void logStartFailure(const QString &text)
{
    qCWarning(lcDiscovery).noquote() << "mDNS startDiscovery failed: " + text;
}

QString describe(std::exception_ptr error)
{
    return exceptionMessage(error);
}

} // namespace

QFuture<std::optional<DiscoveredServer>> ServerDiscovery::findOne()
{
    auto search = std::make_shared<Search>();
    search->browser = m_browser;
    search->scheduler = &m_scheduler;
    // Searches already destroyed are dropped here, so the list does not grow with every call.
    m_searches.removeIf([](const auto &weak) { return weak.expired(); });
    m_searches.append(search);
    auto future = search->result.future();

    QFuture<std::shared_ptr<DnsSdDiscovery>> starting;
    try {
        starting = m_browser->startDiscovery(QString::fromLatin1(serviceType),
                                             {.autoResolve = true, .addressFamily = DnsSdAddressFamily::IPv4});
    } catch (...) {
        // The browser may throw directly instead of returning a failed future; both ways end in an
        // absent result.
        logStartFailure(describe(std::current_exception()));
        search->finished = true;
        search->result.complete(std::nullopt);
        return future;
    }

    // The continuation holds the search until the browse has started, then
    // the search holds itself until it has its result.
    starting.then([search](QFuture<std::shared_ptr<DnsSdDiscovery>> started) {
        std::shared_ptr<DnsSdDiscovery> handle;
        try {
            // Rethrows a failed start. If the search was abandoned meanwhile, its result is
            // already complete, so the failure is passed over silently.
            handle = started.result();
        } catch (...) {
            if (!search->finished) {
                logStartFailure(describe(std::current_exception()));
                search->finished = true;
                search->result.complete(std::nullopt);
            }
            return;
        }
        if (search->finished || !handle) {
            // Abandoned while starting: the browse is not ours to keep.
            if (handle) {
                search->handle = handle;
                search->stopBrowse();
            } else if (!search->finished) {
                logStartFailure(QStringLiteral("no discovery handle"));
                search->finished = true;
                search->result.complete(std::nullopt);
            }
            return;
        }
        // All three must be set before the first poll, which reads the handle and the start time.
        // Its timer holds only a weak pointer, so without keepAlive the search would die once this
        // continuation is gone.
        search->handle = handle;
        search->keepAlive = search;
        search->startedAt = search->scheduler->now();
        search->poll(search);
    });
    return future;
}

// Loopback and link-local addresses are used only when there is nothing else, and IPv4 is
// preferred within what remains. Given a link-local IPv4 and a routable IPv6 address, the pool
// holds just the second, so IPv6 is returned.
std::optional<QHostAddress> ServerDiscovery::chooseBestAddress(const std::optional<QList<QHostAddress>> &addresses)
{
    if (!addresses || addresses->isEmpty())
        return std::nullopt;
    const auto isIPv4 = [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; };
    QList<QHostAddress> usable;
    for (const QHostAddress &a : *addresses) {
        if (!a.isLoopback() && !a.isLinkLocal())
            usable.append(a);
    }
    const QList<QHostAddress> &pool = usable.isEmpty() ? *addresses : usable;
    for (const QHostAddress &a : pool) {
        if (isIPv4(a))
            return a;
    }
    return pool.first();
}

QMap<QString, QString> ServerDiscovery::decodeTxt(const std::optional<QMap<QString, std::optional<QByteArray>>> &txt)
{
    QMap<QString, QString> decoded;
    if (!txt)
        return decoded;
    for (auto it = txt->cbegin(); it != txt->cend(); ++it) {
        if (!it.value())
            continue;
        // A byte-order mark is kept as a character, as any strict decoder does.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // The conversion happens on assignment to a QString, so the type must be spelled out and
        // hasError() asked only afterwards.
        const QString text = decoder.decode(*it.value());
        if (decoder.hasError())
            continue;
        decoded.insert(it.key(), text);
    }
    return decoded;
}

std::optional<DiscoveredServer> ServerDiscovery::toDiscoveredServer(const DnsSdService &service)
{
    // A service without a positive port counts as not resolved yet.
    if (!service.port || *service.port <= 0)
        return std::nullopt;
    const auto address = chooseBestAddress(service.addresses);
    if (!address)
        return std::nullopt;
    const QMap<QString, QString> txt = decodeTxt(service.txt);
    // The textual form without an IPv6 scope: only IPv4 is asked for, and a
    // URL could not carry a bare scope anyway.
    QHostAddress bare = *address;
    bare.setScopeId(QString());
    const QString host = bare.toString();
    DiscoveredServer server;
    server.baseUrl = QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(*service.port);
    // The host stands in only for an absent name; an empty one is kept.
    server.name = service.name ? *service.name : host;
    const auto branch = txt.constFind(QString::fromLatin1(branchIdKey));
    // A branch id that does not fit is left out, but the server itself is still returned.
    if (branch != txt.cend() && fitsHeader(branch.value()))
        server.branchId = branch.value();
    return server;
}
