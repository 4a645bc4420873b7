#pragma once

#include "core/async/Futures.h"
#include "core/network/ApiAbort.h"
#include "core/network/ReplyTimeouts.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class ConnectionConfig;
class QNetworkAccessManager;
class Scheduler;

using QueryParameters = QList<QPair<QString, QString>>;

struct ApiResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The decoded JSON body; the raw text as a string when it is not JSON;
    // null when the body is empty.
    QJsonValue body;
    QByteArray rawBody;

    QByteArray header(const QByteArray &name) const;
};

enum class ApiErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,
    Cancelled,
    ConnectionError,
    Other,
};

QString apiErrorKindName(ApiErrorKind kind);

// Why a TLS handshake was refused, from the certificate errors Qt reported.
QString untrustedCertificateMessage(const QStringList &errors);

// An exchange that could not complete, or a status of 500 or more.
class ApiError : public KdsException {
public:
    ApiError(ApiErrorKind kind, const QString &message, QByteArray method, QString path,
             std::optional<ApiResponse> response = std::nullopt)
        : KdsException(message), m_kind(kind), m_method(std::move(method)), m_path(std::move(path)),
          m_response(std::move(response))
    {
    }
    KDS_EXCEPTION(ApiError)

    ApiErrorKind kind() const { return m_kind; }
    const QByteArray &method() const { return m_method; }
    const QString &path() const { return m_path; }
    const std::optional<ApiResponse> &response() const { return m_response; }

private:
    ApiErrorKind m_kind;
    QByteArray m_method;
    QString m_path;
    std::optional<ApiResponse> m_response;
};

// The one way to call the POS server: identity headers on every request, an
// idempotency key on every change, fixed timeouts, no retries. Statuses below
// 500 are answers for the caller to judge; the rest fail with ApiError.
class ApiClient : public QObject {
    Q_OBJECT
public:
    static inline const QString kAppVersion = QStringLiteral(KDS_APP_VERSION);

    ApiClient(const ConnectionConfig &config, Scheduler &scheduler, ApiTimeouts timeouts = {},
              QString appVersion = kAppVersion, QObject *parent = nullptr);
    ~ApiClient() override;

    // Every exchange still out when the client is deleted fails with
    // ApiErrorKind::Cancelled ("the client was closed").
    QFuture<ApiResponse> get(const QString &path, const QueryParameters &query = {}, const ApiAbort &abort = {});
    QFuture<ApiResponse> mutate(const QByteArray &method, const QString &path,
                                const std::optional<QJsonValue> &data = std::nullopt,
                                const QueryParameters &query = {}, const ApiAbort &abort = {});

    QString baseUrl() const { return m_baseUrl; }
    // Base URL and path joined without a doubled slash, query encoded after "?".
    static QByteArray joinUrl(const QString &baseUrl, const QString &path, const QueryParameters &query);
    // The URL a request goes to; none when the base address gives no URL
    // with a host.
    static std::optional<QUrl> requestUrl(const QString &baseUrl, const QString &path, const QueryParameters &query);
    // An answer's body as callers see it: the JSON document, the raw text as
    // a string when it is not JSON, null when it is empty.
    static QJsonValue decodeBody(const QByteArray &raw);

private:
    QFuture<ApiResponse> send(const QByteArray &method, const QString &path, const QueryParameters &query,
                              const std::optional<QJsonValue> &data, bool idempotent, const ApiAbort &abort);

    const ConnectionConfig &m_config;
    Scheduler &m_scheduler;
    ApiTimeouts m_timeouts;
    QString m_appVersion;
    QString m_baseUrl;
    QNetworkAccessManager *m_network;
    // How to end each exchange still out when the client goes: its reply goes
    // with the client, and its caller must not wait for ever.
    QHash<quint64, std::function<void()>> m_inFlight;
    quint64 m_nextExchange = 0;
    bool m_closing = false;
};
