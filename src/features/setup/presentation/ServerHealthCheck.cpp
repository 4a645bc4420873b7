/*
 * Asks one URL with a GET and sorts the outcome into healthy, unreachable or untrusted
 * certificate. The reply's signals drive the work: signs of progress rearm a single timer whose
 * expiry aborts the reply, and the finished handler completes the future once a request is out. A
 * URL that cannot become a request completes it at once, so the caller gets its answer the same
 * way.
 */
#include "ServerHealthCheck.h"

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"
#include "core/logging/Log.h"
#include "core/network/ApiClient.h"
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

QFuture<ServerHealth> ServerHealthCheck::check(const QString &url)
{
    Completer<ServerHealth> done;
    const std::optional<QUrl> target = ServerAddress::requestUrl(url);
    if (!target) {
        done.complete(ServerHealth::Unreachable);
        return done.future();
    }
    QNetworkRequest request(*target);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);

    // One timer: the connect limit until the request is out, then the
    // receive limit, restarted whenever bytes arrive.
    auto timer = std::make_shared<std::unique_ptr<TimerHandle>>();
    // The reply is held weakly, so a limit that runs out after the reply was deleted does nothing.
    // Aborting makes Qt emit finished, so a timeout ends in the same handler as other outcomes.
    auto arm = [this, timer, reply](std::chrono::milliseconds limit) {
        QPointer<QNetworkReply> guard(reply);
        *timer = m_scheduler.startOneShot(limit, [guard] {
            if (guard)
                guard->abort();
        });
    };
    arm(kConnectTimeout);
    connect(reply, &QNetworkReply::requestSent, this, [arm] { arm(kReceiveTimeout); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [arm] { arm(kReceiveTimeout); });
    connect(reply, &QNetworkReply::readyRead, this, [arm] { arm(kReceiveTimeout); });
    // Qt refuses the handshake itself; nothing here ever ignores these.
    auto certificateErrors = std::make_shared<QStringList>();
    connect(reply, &QNetworkReply::sslErrors, this, [certificateErrors](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            certificateErrors->append(error.errorString());
    });
    connect(reply, &QNetworkReply::finished, this, [reply, timer, done, certificateErrors, url]() mutable {
        timer->reset();
        reply->deleteLater();
        // A handshake can also fail without certificate errors; such a reply falls through, has no
        // status and becomes Unreachable.
        if (reply->error() == QNetworkReply::SslHandshakeFailedError && !certificateErrors->isEmpty()) {
            qCWarning(lcApi).noquote() << QStringLiteral("✗ GET ") + url + QStringLiteral(": ")
                    + untrustedCertificateMessage(*certificateErrors);
            done.complete(ServerHealth::UntrustedCertificate);
            return;
        }
        // The attribute is invalid when no HTTP response came, so a refused connection and a 503
        // both give Unreachable.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        done.complete(status.isValid() && status.toInt() == 200 ? ServerHealth::Healthy : ServerHealth::Unreachable);
    });
    return done.future();
}

QFuture<bool> ServerHealthCheck::isHealthy(const QString &url)
{
    return check(url).then([](ServerHealth health) { return health == ServerHealth::Healthy; });
}
