#pragma once

#include "core/network/ReplyTimeouts.h"
#include "features/setup/data/ServerHealth.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class Scheduler;


// The one request the setup screen makes before storing a server: its own
// short-lived client, no base address, 4 s for each phase of the exchange.
// Passes only on a response with status exactly 200.
class ServerHealthCheck : public QObject {
    Q_OBJECT
public:
    static constexpr ApiTimeouts kTimeouts{std::chrono::milliseconds(4000), std::chrono::milliseconds(4000),
                                           std::chrono::milliseconds(4000)};

    explicit ServerHealthCheck(Scheduler &scheduler, QObject *parent = nullptr);
    ~ServerHealthCheck() override;

    // Never fails. A refused certificate is logged, with Qt's reasons.
    QFuture<ServerHealth> check(const QString &url);
    // The same request, logging nothing: for checks repeated in the
    // background, whose caller says once what it makes of them.
    QFuture<ServerHealthReport> probe(const QString &url);

private:
    Scheduler &m_scheduler;
    QNetworkAccessManager *m_network;
};
