/*
 * Runs HTTP exchanges whose outcome arrives through a future. get and mutate both go through
 * send(), which checks the request, adds the headers, starts the reply and ties it to its
 * timeouts, the caller's abort and an entry in m_inFlight. The finished handler then sorts the
 * outcome: a status below 500 is an answer, its body decoded in the background, and the rest
 * becomes an ApiError. Deleting the client runs the m_inFlight entries instead. A shared Exchange
 * carries the state between these callbacks.
 */
#include "core/network/ApiClient.h"

#include "core/async/Background.h"
#include "core/async/Scheduler.h"
#include "core/logging/Log.h"
#include "core/network/UrlPath.h"
#include "core/storage/ConnectionConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QUrl>
#include <QUuid>

#include <utility>

// Returns the first header that matches, ignoring case. A missing header and an empty one both
// give an empty array.
QByteArray ApiResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString apiErrorKindName(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::ConnectionTimeout: return QStringLiteral("connection timeout");
    case ApiErrorKind::SendTimeout: return QStringLiteral("send timeout");
    case ApiErrorKind::ReceiveTimeout: return QStringLiteral("receive timeout");
    case ApiErrorKind::BadCertificate: return QStringLiteral("bad certificate");
    case ApiErrorKind::BadResponse: return QStringLiteral("bad response");
    case ApiErrorKind::Cancelled: return QStringLiteral("cancelled");
    case ApiErrorKind::ConnectionError: return QStringLiteral("connection error");
    case ApiErrorKind::Other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

QString untrustedCertificateMessage(const QStringList &errors)
{
    // Worded as Qt words a failed handshake, so the board shows it as the
    // offline sentence like any other.
    return QStringLiteral("SSL handshake failed: the server's certificate is not trusted (")
        + errors.join(QStringLiteral("; ")) + QLatin1Char(')');
}

namespace {

// Consulted last, for a reply that has no HTTP status and was ended neither by our timeouts nor by
// the caller.
ApiErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return ApiErrorKind::ConnectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return ApiErrorKind::BadCertificate;
    case QNetworkReply::OperationCanceledError:
        return ApiErrorKind::Cancelled;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return ApiErrorKind::ConnectionError;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return ApiErrorKind::BadResponse;
    default:
        return ApiErrorKind::Other;
    }
}

// Keeps the order and any repeated keys. The pair "a b" and "1&2" gives "a%20b=1%262", so a value
// cannot break up the query.
QByteArray encodeQuery(const QueryParameters &query)
{
    QByteArray out;
    for (const auto &[key, value] : query) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// The body is decoded on the pool: a busy kitchen's orders feed would
// otherwise cost the UI several frames.
QFuture<ApiResponse> responseOf(QNetworkReply *reply, int status)
{
    // Everything needed is copied out of the reply here, on its own thread. The background job
    // works on the copy alone, so the reply may be deleted while decoding still runs.
    ApiResponse response;
    response.statusCode = status;
    response.headers = reply->rawHeaderPairs();
    response.rawBody = reply->readAll();
    return runInBackground([response = std::move(response)]() mutable {
        response.body = ApiClient::decodeBody(response.rawBody);
        return response;
    });
}

ApiErrorKind timeoutKind(ReplyTimeouts::Phase phase)
{
    switch (phase) {
    case ReplyTimeouts::Phase::Connecting: return ApiErrorKind::ConnectionTimeout;
    case ReplyTimeouts::Phase::Sending: return ApiErrorKind::SendTimeout;
    case ReplyTimeouts::Phase::Receiving: break;
    }
    return ApiErrorKind::ReceiveTimeout;
}

// One exchange in flight: its reply, its timeouts and its promise.
struct Exchange {
    QByteArray method;
    QString path;
    Completer<ApiResponse> completer;
    QPointer<QNetworkReply> reply;
    QPointer<ReplyTimeouts> timeouts;
    // Both flags are set before fail() is called, since fail() chooses the log level by them.
    bool abortedByCaller = false;
    bool closedWithClient = false;
    bool finished = false; // late progress signals change nothing then
    QStringList certificateErrors;
};

} // namespace

ApiClient::ApiClient(const ConnectionConfig &config, Scheduler &scheduler, ApiTimeouts timeouts,
                     QString appVersion, QObject *parent)
    : QObject(parent), m_config(config), m_scheduler(scheduler), m_timeouts(timeouts),
      m_appVersion(std::move(appVersion)), m_baseUrl(config.baseUrl().value_or(QString())),
      m_network(new QNetworkAccessManager(this))
{
    // Redirects are not followed: the server answers directly or not at all.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ApiClient::~ApiClient()
{
    // The manager deletes the replies with itself, and their finished signal
    // no longer reaches us: each exchange still out is ended here. A caller
    // that asks again from its continuation is refused.
    m_closing = true;
    while (!m_inFlight.isEmpty()) {
        // The table is emptied before the closers run, because a caller's continuation may reach
        // back into this client while they do.
        const auto closers = std::exchange(m_inFlight, {});
        for (const auto &close : closers)
            close();
    }
}

QByteArray ApiClient::joinUrl(const QString &baseUrl, const QString &path, const QueryParameters &query)
{
    QByteArray url = baseUrl.toUtf8();
    if (url.endsWith('/') && path.startsWith(QLatin1Char('/')))
        url.chop(1);
    url += path.toUtf8();
    if (!query.isEmpty())
        url += '?' + encodeQuery(query);
    return url;
}

std::optional<QUrl> ApiClient::requestUrl(const QString &baseUrl, const QString &path, const QueryParameters &query)
{
    if (baseUrl.isEmpty())
        return std::nullopt;
    QUrl url = QUrl::fromEncoded(joinUrl(baseUrl, path, query));
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QJsonValue ApiClient::decodeBody(const QByteArray &raw)
{
    // A body of nothing but whitespace counts as empty too.
    if (raw.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    // Text that does not parse, such as an HTML error page, is kept whole as a string instead of
    // failing the request.
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QString::fromUtf8(raw));
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue(QJsonValue::Null);
}

QFuture<ApiResponse> ApiClient::get(const QString &path, const QueryParameters &query, const ApiAbort &abort)
{
    return send(QByteArrayLiteral("GET"), path, query, std::nullopt, false, abort);
}

QFuture<ApiResponse> ApiClient::mutate(const QByteArray &method, const QString &path,
                                       const std::optional<QJsonValue> &data, const QueryParameters &query,
                                       const ApiAbort &abort)
{
    return send(method, path, query, data, true, abort);
}

// Refusals also travel through the returned future, already failed, so callers handle them the
// same way as network errors. The checks run before a reply is created, which leaves nothing to
// clean up.
QFuture<ApiResponse> ApiClient::send(const QByteArray &method, const QString &path, const QueryParameters &query,
                                     const std::optional<QJsonValue> &data, bool idempotent, const ApiAbort &abort)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->method = method;
    exchange->path = path;
    const QFuture<ApiResponse> future = exchange->completer.future();

    // Logs the failure and fails the future. It holds the exchange but not the client, so it still
    // works when called after the client is gone.
    auto fail = [exchange](ApiErrorKind kind, const QString &message, std::optional<ApiResponse> response = {}) {
        const QString line = QStringLiteral("✗ ") + QString::fromLatin1(exchange->method) + QLatin1Char(' ')
            + exchange->path + QStringLiteral(": ") + message;
        // Giving up an answer nobody wants any more is routine, not a fault.
        if (exchange->abortedByCaller || exchange->closedWithClient)
            qCDebug(lcApi).noquote() << line;
        else
            qCWarning(lcApi).noquote() << line;
        exchange->completer.fail(ApiError(kind, message, exchange->method, exchange->path, std::move(response)));
    };

    if (m_closing) {
        exchange->closedWithClient = true;
        fail(ApiErrorKind::Cancelled, QStringLiteral("the client was closed"));
        return future;
    }
    // Uses the base address copied at construction, so a new address needs a new client. The
    // device and branch ids below are read from the configuration for each request.
    const std::optional<QUrl> target = requestUrl(m_baseUrl, path, query);
    if (!target) {
        fail(ApiErrorKind::ConnectionError, QStringLiteral("no server address is configured"));
        return future;
    }
    const QUrl &url = *target;
    // An id of "." or ".." would make the server resolve the path elsewhere.
    if (urlPathHasDotSegment(path)) {
        fail(ApiErrorKind::Other, QStringLiteral("refused: the path holds a \".\" or \"..\" segment"));
        return future;
    }

    QNetworkRequest request(url);
    request.setRawHeader("X-App-Type", "KDS");
    if (!m_appVersion.isEmpty())
        request.setRawHeader("X-App-Version", m_appVersion.toUtf8());
    request.setRawHeader("X-Device-Id", m_config.kdsDeviceId().toUtf8());
    if (const auto branch = m_config.branchId())
        request.setRawHeader("X-Branch-Id", branch->toUtf8());
    // A fresh key for each call: a caller that repeats a change by calling mutate again sends a
    // different key.
    if (idempotent)
        request.setRawHeader("Idempotency-Key", QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QByteArray body;
    if (data) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Only arrays and objects keep their content here. toObject() makes an empty object of any
        // other value, null included, and the body is then "{}".
        body = data->isArray() ? QJsonDocument(data->toArray()).toJson(QJsonDocument::Compact)
                               : QJsonDocument(data->toObject()).toJson(QJsonDocument::Compact);
    } else if (method != "GET") {
        // Said outright: Qt sends an empty body through an upload device that
        // never reports the request as sent.
        request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    }

    // Checked before sending, because onAbort() below would run its handler only once the request
    // had already been handed to the network.
    if (abort.isAborted()) {
        exchange->abortedByCaller = true;
        fail(ApiErrorKind::Cancelled, QStringLiteral("given up before it was sent"));
        return future;
    }

    qCDebug(lcApi).noquote() << QStringLiteral("→ ") + QString::fromLatin1(method) + QLatin1Char(' ') + path;

    QNetworkReply *reply = method == "GET" ? m_network->get(request)
        : data                             ? m_network->sendCustomRequest(request, method, body)
                                           : m_network->sendCustomRequest(request, method);
    exchange->reply = reply;
    const quint64 id = ++m_nextExchange;
    // Run by the destructor in place of the finished handler. Marking the exchange finished first
    // keeps that handler from failing the same future a second time.
    m_inFlight.insert(id, [exchange, fail] {
        exchange->finished = true; // the finished signal that abort() sends changes nothing
        exchange->closedWithClient = true;
        if (exchange->timeouts)
            exchange->timeouts->stop();
        if (exchange->reply)
            exchange->reply->abort();
        fail(ApiErrorKind::Cancelled, QStringLiteral("the client was closed"));
    });

    exchange->timeouts = new ReplyTimeouts(reply, m_scheduler, m_timeouts);
    // The errors are only collected for the message. Nothing here tells Qt to ignore them, so the
    // handshake still fails.
    connect(reply, &QNetworkReply::sslErrors, reply, [exchange](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            exchange->certificateErrors.append(error.errorString());
    });
    // The abort state can outlive this exchange, so an abort that comes after the reply has
    // finished or been deleted does nothing, even if the body is still being decoded.
    abort.onAbort([exchange] {
        if (!exchange->reply || exchange->reply->isFinished())
            return;
        // Set before abort(), which can emit finished at once; the handler below reads the flag to
        // report Cancelled.
        exchange->abortedByCaller = true;
        exchange->reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, id, reply, exchange, fail] {
        if (exchange->finished)
            return;
        // From here the exchange no longer depends on the client: the decoding step settles the
        // future with what it holds itself.
        m_inFlight.remove(id);
        exchange->finished = true;
        // Deleted later rather than now, since this code runs inside a signal of the reply.
        reply->deleteLater();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Timeouts and the caller's abort are judged before the status. A reply cut off midway may
        // already carry status 200, and its partial body would otherwise pass for an answer.
        if (exchange->timeouts) {
            exchange->timeouts->stop();
            if (const auto phase = exchange->timeouts->expired()) {
                fail(timeoutKind(*phase), exchange->timeouts->expiredMessage());
                return;
            }
        }
        if (exchange->abortedByCaller) {
            fail(ApiErrorKind::Cancelled, QStringLiteral("given up by the caller"));
            return;
        }
        // Judged before reply->error(), because Qt reports a status such as 404 as an error as
        // well, while callers are to receive it as an answer.
        if (statusAttr.isValid()) {
            const int status = statusAttr.toInt();
            (void)responseOf(reply, status).then(QtFuture::Launch::Sync, [exchange, fail, status](QFuture<ApiResponse> decoded) {
                // The continuation takes the future rather than the value, so it also runs when
                // decoding threw; there is then no result to read.
                if (decoded.resultCount() == 0) {
                    fail(ApiErrorKind::BadResponse, QStringLiteral("the answer could not be read"));
                    return;
                }
                ApiResponse response = decoded.result();
                // A 404 completes the future normally. A 503 fails it, with the decoded response
                // attached to the ApiError.
                if (status < 500) {
                    qCDebug(lcApi).noquote() << QStringLiteral("← ") + QString::number(status) + QLatin1Char(' ')
                            + exchange->path;
                    exchange->completer.complete(std::move(response));
                    return;
                }
                fail(ApiErrorKind::BadResponse,
                     QStringLiteral("the server answered with status ") + QString::number(status), std::move(response));
            });
            return;
        }
        // Lists the collected certificate errors. A handshake that failed without any falls
        // through to kindOf, which gives the same kind with Qt's own text.
        if (reply->error() == QNetworkReply::SslHandshakeFailedError && !exchange->certificateErrors.isEmpty()) {
            fail(ApiErrorKind::BadCertificate, untrustedCertificateMessage(exchange->certificateErrors));
            return;
        }
        fail(kindOf(reply->error()), reply->errorString());
    });
    return future;
}
