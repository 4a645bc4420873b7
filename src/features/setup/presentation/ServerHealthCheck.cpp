#include "ServerHealthCheck.h"

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"
#include "features/setup/data/ServerAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ServerHealthCheck::ServerHealthCheck(Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_network(new QNetworkAccessManager(this))
{
}

ServerHealthCheck::~ServerHealthCheck() = default;

QFuture<bool> ServerHealthCheck::check(const QString &url)
{
    Completer<bool> done;
    const std::optional<QUrl> target = ServerAddress::requestUrl(url);
    if (!target) {
        done.complete(false);
        return done.future();
    }
    QNetworkRequest request(*target);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);

    // One timer: the connect limit until the request is out, then the
    // receive limit, restarted whenever bytes arrive.
    auto timer = std::make_shared<std::unique_ptr<TimerHandle>>();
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
    connect(reply, &QNetworkReply::finished, this, [reply, timer, done]() mutable {
        timer->reset();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        done.complete(status.isValid() && status.toInt() == 200);
        reply->deleteLater();
    });
    return done.future();
}
