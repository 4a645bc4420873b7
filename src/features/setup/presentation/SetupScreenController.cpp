/*
 * Drives server setup from search to stored address. A scan publishes what it found; the first
 * automatic one, the connect button and the typed form then all run through checkAndSave(), which
 * tests the scheme, asks the server's health, saves the address and finally invalidates the
 * connection config provider. The connecting flag is raised for that whole chain and keeps the
 * user's other actions out until finishConnecting() lowers it. Failures end as a message on the
 * screen, not as an exception.
 */
#include "SetupScreenController.h"

#include "core/async/Futures.h"
#include "features/setup/data/ServerHealthCheck.h"

#include "core/async/Scheduler.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "features/setup/data/ServerAddress.h"
#include "features/setup/data/ServerDiscovery.h"

SetupScreenController::SetupScreenController(QObject *parent) : EntryController(parent)
{
    // The error text is built by display() on each read, so when the texts change QML only has to
    // be told to read it again.
    connect(this, &EntryController::textsChanged, this, &SetupScreenController::errorChanged);
}

SetupScreenController::~SetupScreenController() = default;

QString SetupScreenController::foundLabel() const
{
    if (!m_found)
        return {};
    if (m_found->name.isEmpty())
        return m_found->baseUrl;
    return m_found->name + QStringLiteral(" — ") + m_found->baseUrl;
}

// The order decides: manual entry covers a scan still running behind it, and a running scan comes
// before any result.
QString SetupScreenController::card() const
{
    if (m_manual)
        return QStringLiteral("manual");
    if (m_scanning)
        return QStringLiteral("scanning");
    if (m_found)
        return QStringLiteral("found");
    return QStringLiteral("notFound");
}

void SetupScreenController::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    Q_EMIT fieldsChanged();
}

void SetupScreenController::setBranch(const QString &branch)
{
    if (branch == m_branch)
        return;
    m_branch = branch;
    Q_EMIT fieldsChanged();
}

void SetupScreenController::setError(std::optional<EntryMessage> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

// The finder set from outside wins. Without one and without a container the search is already
// finished and empty; otherwise the discovery is created on first use and kept for later scans.
QFuture<std::optional<DiscoveredServer>> SetupScreenController::find()
{
    if (m_finder)
        return m_finder();
    if (!container())
        return readyFuture(std::optional<DiscoveredServer>());
    if (!m_discovery)
        m_discovery = std::make_unique<ServerDiscovery>(*container()->read(schedulerProvider));
    return m_discovery->findOne();
}

void SetupScreenController::scan(bool autoConnect)
{
    m_scanning = true;
    m_found.reset();
    setError(std::nullopt);
    Q_EMIT stateChanged();
    QFuture<std::optional<DiscoveredServer>> search;
    try {
        search = find();
    } catch (...) {
        // A search that throws before returning a future is treated like one that found nothing,
        // so the handler below still runs and ends the scanning state.
        search = readyFuture(std::optional<DiscoveredServer>());
    }
    whenDone(search, this, [this, autoConnect](QFuture<std::optional<DiscoveredServer>> finished) {
        std::optional<DiscoveredServer> server;
        try {
            server = finished.result();
        } catch (...) {
            // A discovery that cannot run found nothing.
        }
        m_scanning = false;
        m_found = server;
        Q_EMIT stateChanged();
        // The flag is set before connecting and is not cleared again, so a failed first attempt is
        // not repeated by later scans; from then on the user has to press connect.
        if (autoConnect && server && !m_autoConnectTried) {
            m_autoConnectTried = true;
            Q_EMIT stateChanged();
            checkAndSave(server->baseUrl, server->branchId.value_or(QString()));
        }
    });
}

void SetupScreenController::connectFound()
{
    if (!m_found || m_connecting)
        return;
    checkAndSave(m_found->baseUrl, m_found->branchId.value_or(QString()));
}

void SetupScreenController::saveManual()
{
    if (m_connecting)
        return;
    // Only the address is trimmed here, since the scheme test needs it clean; checkAndSave() trims
    // the branch.
    checkAndSave(m_address.trimmed(), m_branch);
}

void SetupScreenController::enterManual()
{
    if (m_connecting)
        return;
    m_manual = true;
    setError(std::nullopt);
    Q_EMIT stateChanged();
}

void SetupScreenController::backToAutomatic()
{
    if (m_connecting)
        return;
    m_manual = false;
    setError(std::nullopt);
    Q_EMIT stateChanged();
    // Scans again rather than showing the former result, and without connecting by itself.
    scan(false);
}

void SetupScreenController::finishConnecting()
{
    m_connecting = false;
    Q_EMIT stateChanged();
}

// Each exit that reports an error has to go through finishConnecting(). Otherwise m_connecting
// stays true and connectFound(), saveManual(), enterManual() and backToAutomatic() return at their
// first test.
void SetupScreenController::checkAndSave(const QString &address, const QString &branch)
{
    m_connecting = true;
    setError(std::nullopt);
    Q_EMIT stateChanged();

    if (!ServerAddress::hasAcceptedScheme(address)) {
        setError(EntryMessage::text(QStringLiteral("entry_err_scheme")));
        finishConnecting();
        return;
    }
    if (!container()) {
        setError(EntryMessage::unexpected(QStringLiteral("no application container")));
        finishConnecting();
        return;
    }
    const QString healthUrl = ServerAddress::healthUrl(address);
    if (!m_health)
        m_health = new ServerHealthCheck(*container()->read(schedulerProvider), this);
    whenDone(m_health->check(healthUrl), this, [this, address, branch, healthUrl](QFuture<ServerHealth> checked) {
        if (checked.resultCount() == 0) // given up with the check's owner
            return;
        const ServerHealth health = checked.result();
        if (health == ServerHealth::UntrustedCertificate) {
            setError(EntryMessage::text(QStringLiteral("entry_err_untrusted"), {{QStringLiteral("url"), address}}));
            finishConnecting();
            return;
        }
        if (health != ServerHealth::Healthy) {
            setError(EntryMessage::text(QStringLiteral("entry_err_unreachable"), {{QStringLiteral("url"), healthUrl}}));
            finishConnecting();
            return;
        }
        const QString trimmed = branch.trimmed();
        // A blank branch is saved as no branch at all: "  7 " becomes "7", while "   " becomes
        // nullopt.
        const std::optional<QString> branchId = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
        QFuture<void> saved;
        try {
            saved = container()->read(connectionConfigProvider)->save(address, branchId);
        } catch (...) {
            setError(EntryMessage::unexpected(entryErrorText(std::current_exception())));
            finishConnecting();
            return;
        }
        whenDone(saved, this, [this](QFuture<void> finished) {
            try {
                // The future is already finished, so this does not block; it is called to rethrow
                // an exception from the save, which then becomes the message.
                finished.waitForFinished();
            } catch (...) {
                setError(EntryMessage::unexpected(entryErrorText(std::current_exception())));
                finishConnecting();
                return;
            }
            // The gate replaces this screen at once; it may be gone afterwards.
            QPointer<SetupScreenController> self(this);
            if (AppContainer *c = container())
                c->invalidate(connectionConfigProvider);
            if (self)
                finishConnecting();
        });
    });
}
