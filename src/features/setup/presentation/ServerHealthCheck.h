#pragma once

#include <QFuture>
#include <QObject>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class Scheduler;

enum class ServerHealth {
    Healthy,              // answered with status 200
    Unreachable,          // any other status, a timeout or a transport error
    UntrustedCertificate, // https with a certificate this machine does not trust
};

// The one request the setup screen makes before storing a server: its own
// short-lived client, no base address, 4 s to connect and 4 s between
// received bytes. Passes only on a response with status exactly 200.
class ServerHealthCheck : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{4000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{4000};

    explicit ServerHealthCheck(Scheduler &scheduler, QObject *parent = nullptr);
    ~ServerHealthCheck() override;

    // Never fails. A refused certificate is logged, with Qt's reasons.
    QFuture<ServerHealth> check(const QString &url);
    // Healthy and trusted: the only server worth following to a new address.
    QFuture<bool> isHealthy(const QString &url);

private:
    Scheduler &m_scheduler;
    QNetworkAccessManager *m_network;
};
