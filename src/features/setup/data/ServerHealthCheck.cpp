/*
 * Sends one GET and sorts the outcome into a ServerHealthReport. While the request runs, probe()
 * gathers certificate errors and notes whether encryption was reached; its finished handler weighs
 * these with the reply's error and status. check() builds on probe(), logging a refused
 * certificate and merging NotSecure into Unreachable.
 */
#include "ServerHealthCheck.h"

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"
#include "core/logging/Log.h"
#include "core/network/ApiClient.h"
#include "core/network/ReplyTimeouts.h"
#include "features/setup/data/ServerAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

ServerHealthCheck::ServerHealthCheck(Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_network(new QNetworkAccessManager(this))
{
}

ServerHealthCheck::~ServerHealthCheck() = default;

QFuture<ServerHealthReport> ServerHealthCheck::probe(const QString &url)
{
    Completer<ServerHealthReport> done;
    const std::optional<QUrl> target = ServerAddress::requestUrl(url);
    if (!target) {
        // Text that gives no usable URL is reported as Unreachable, the report's default, without
        // sending a request.
        done.complete(ServerHealthReport{});
        return done.future();
    }
    QNetworkRequest request(*target);
    // A cached answer would say nothing about whether the server is up now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);

    auto *timeouts = new ReplyTimeouts(reply, m_scheduler, kTimeouts);
    // Qt refuses the handshake itself; nothing here ever ignores these.
    auto certificateErrors = std::make_shared<QStringList>();
    connect(reply, &QNetworkReply::sslErrors, this, [certificateErrors](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            certificateErrors->append(error.errorString());
    });
    auto encrypted = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::encrypted, this, [encrypted] { *encrypted = true; });
    connect(reply, &QNetworkReply::finished, this, [reply, timeouts, done, certificateErrors, encrypted]() mutable {
        timeouts->stop();
        // The reply is still emitting its signal here, so it cannot be deleted directly.
        reply->deleteLater();
        // Must come first: a refused certificate also ends in a failed handshake before
        // encryption, and would otherwise be reported as NotSecure.
        if (reply->error() == QNetworkReply::SslHandshakeFailedError && !certificateErrors->isEmpty()) {
            done.complete(ServerHealthReport{ServerHealth::UntrustedCertificate,
                                             untrustedCertificateMessage(*certificateErrors)});
            return;
        }
        // A plain http server takes the connection and drops it at the TLS
        // greeting, or answers it with text the handshake cannot read.
        const bool secureAsked = reply->url().scheme() == QLatin1String("https");
        // If the connection closes after encryption was reached, the server does speak TLS, so
        // that case falls through to Unreachable.
        if (secureAsked && !*encrypted
            && (reply->error() == QNetworkReply::SslHandshakeFailedError
                || reply->error() == QNetworkReply::RemoteHostClosedError)) {
            done.complete(ServerHealthReport{ServerHealth::NotSecure, reply->errorString()});
            return;
        }
        // The attribute is invalid when no HTTP answer arrived. A 204 or a 503 is Unreachable just
        // the same.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        done.complete(ServerHealthReport{
            status.isValid() && status.toInt() == 200 ? ServerHealth::Healthy : ServerHealth::Unreachable, {}});
    });
    return done.future();
}

QFuture<ServerHealth> ServerHealthCheck::check(const QString &url)
{
    return probe(url).then([url](const ServerHealthReport &report) {
        if (report.health == ServerHealth::UntrustedCertificate)
            qCWarning(lcApi).noquote() << QStringLiteral("✗ GET ") + url + QStringLiteral(": ") + report.reason;
        // The setup screen tells a failed handshake as an unreachable server, as before.
        return report.health == ServerHealth::NotSecure ? ServerHealth::Unreachable : report.health;
    });
}
