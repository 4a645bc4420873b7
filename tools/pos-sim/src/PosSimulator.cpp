#include "PosSimulator.h"

#include "SimDnsSd.h"
#include "SimGenerator.h"
#include "SimLog.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>

#include <chrono>

Q_LOGGING_CATEGORY(lcPosSim, "pos_sim", QtInfoMsg)

namespace {

constexpr int kIdempotencyMemory = 2000;

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    default: return QStringLiteral("OTHER");
    }
}

// Path segments, each percent-decoded on its own so an encoded "/" stays inside its id.
QStringList segmentsOf(const QUrl &url)
{
    QStringList result;
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray &part : path.split('/'))
        if (!part.isEmpty())
            result.append(QUrl::fromPercentEncoding(part));
    return result;
}

QStringList groupIdsOf(const QUrlQuery &query)
{
    QStringList ids;
    for (const QString &id : query.queryItemValue(QStringLiteral("groupId"), QUrl::FullyDecoded).split(QLatin1Char(',')))
        if (!id.trimmed().isEmpty())
            ids.append(id.trimmed());
    return ids;
}

SimReply notFound()
{
    return SimReply::error(404, QStringLiteral("Not found"), QStringLiteral("not_found"));
}

SimReply methodNotAllowed()
{
    return SimReply::error(405, QStringLiteral("Method not allowed"), QStringLiteral("method_not_allowed"));
}

// A body that must be a JSON object (required), or may be absent.
std::optional<SimReply> objectBodyProblem(const QJsonValue &body, bool required)
{
    if (body.isObject())
        return std::nullopt;
    if (body.isNull() || body.isUndefined()) {
        if (!required)
            return std::nullopt;
        return SimReply::error(400, QStringLiteral("Request body is missing: a JSON object is needed"),
                               QStringLiteral("bad_request"));
    }
    return SimReply::error(400, QStringLiteral("Request body must be a JSON object"), QStringLiteral("bad_request"));
}

enum class FieldKind { Flag, Count };

// A field that, when present, must be a boolean (Flag) or a number from 0 to
// most (Count).
std::optional<SimReply> fieldProblem(const QJsonObject &body, const QString &name, FieldKind kind, double most = 0)
{
    const QJsonValue value = body.value(name);
    if (value.isUndefined())
        return std::nullopt;
    if (kind == FieldKind::Flag && !value.isBool())
        return SimReply::error(400, QStringLiteral("\"%1\" must be true or false").arg(name),
                               QStringLiteral("bad_request"));
    if (kind == FieldKind::Count && (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > most))
        return SimReply::error(400, QStringLiteral("\"%1\" must be a number from 0 to %2").arg(name).arg(most),
                               QStringLiteral("bad_request"));
    return std::nullopt;
}

// Equal texts, compared in a time that does not depend on where they differ.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

bool isFeed(const QString &method, const QStringList &segments)
{
    return method == QLatin1String("GET")
        && segments == QStringList{QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("kds"), QStringLiteral("orders")};
}

bool isChanging(const QString &method)
{
    return method == QLatin1String("POST") || method == QLatin1String("PATCH") || method == QLatin1String("PUT")
        || method == QLatin1String("DELETE");
}

} // namespace

PosSimulator::PosSimulator(PosSimulatorOptions options, Scheduler &scheduler, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_scheduler(scheduler),
      m_kitchen(std::make_unique<SimKitchen>(scheduler)),
      m_faultRandom(m_options.seed)
{
    connect(m_kitchen.get(), &SimKitchen::changed, this, &PosSimulator::broadcast);
}

PosSimulator::~PosSimulator()
{
    m_generator.reset();
    m_dnsSd.reset();
    for (const Socket &s : std::as_const(m_sockets)) {
        s.socket->disconnect(this);
        s.socket->abort();
        delete s.socket;
    }
    m_sockets.clear();
}

bool PosSimulator::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcPosSim).noquote() << why;
        return false;
    };
    QByteArray fixture;
    if (m_options.fixturePath.isEmpty()) {
        fixture = simBuiltInFixture();
    } else {
        QFile file(m_options.fixturePath);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Cannot read fixture %1: %2").arg(m_options.fixturePath, file.errorString()));
        fixture = file.readAll();
    }
    QString fixtureError;
    if (!m_kitchen->loadFixture(fixture, &fixtureError))
        return fail(QStringLiteral("Bad fixture: ") + fixtureError);
    m_kitchen->reset();

    m_http = std::make_unique<QHttpServer>();
    // The upgrade is handed over only when a route matches /ws; the route itself
    // answers plain requests and stays silent for upgrades.
    m_http->route(QStringLiteral("/ws"), [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return;
        handle(request, std::move(responder));
    });
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
    connect(m_http.get(), &QAbstractHttpServer::newWebSocketConnection, this, &PosSimulator::acceptWebSockets);

    if (m_options.usesTls()) {
        // The handshake happens before QHttpServer sees the socket.
        auto *tls = new QSslServer(m_http.get());
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_options.tlsCertificate);
        configuration.setPrivateKey(m_options.tlsKey);
        tls->setSslConfiguration(configuration);
        m_tcp = tls;
    } else {
        m_tcp = new QTcpServer(m_http.get());
    }
    if (!m_tcp->listen(m_options.address, m_options.port))
        return fail(QStringLiteral("Cannot listen on %1:%2: %3")
                        .arg(m_options.address.toString()).arg(m_options.port).arg(m_tcp->errorString()));
    m_port = m_tcp->serverPort();
    m_http->bind(m_tcp);

    m_generator = std::make_unique<SimGenerator>(*m_kitchen, m_scheduler, m_options.seed);
    if (m_options.generator)
        m_generator->start(m_options.rushRate);
    if (m_options.adminToken.isEmpty() && !m_options.address.isLoopback())
        qCWarning(lcPosSim).noquote() << "Admin requests (/sim/) are refused: listening beyond this machine"
                                         " without an admin token (--admin-token-file)";
    if (m_options.advertise) {
        m_dnsSd = std::make_unique<SimDnsSd>(m_scheduler);
        m_dnsSd->publish(m_port, m_options.branchId);
    }
    return true;
}

QString PosSimulator::baseUrl() const
{
    QHostAddress host = m_options.address;
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host.isNull())
        host = QHostAddress::LocalHost;
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + host.toString() + QLatin1Char(']') : host.toString();
    return QStringLiteral("%1://%2:%3").arg(m_options.usesTls() ? QLatin1String("https") : QLatin1String("http"), text)
        .arg(m_port);
}

QString PosSimulator::webSocketUrl() const
{
    QString url = baseUrl();
    url.replace(0, 4, QStringLiteral("ws"));
    return url + QStringLiteral("/ws");
}

bool PosSimulatorOptions::loadTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile certificateSource(certificateFile);
    if (!certificateSource.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(certificateFile, certificateSource.errorString()));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateSource.readAll(), QSsl::Pem);
    if (chain.isEmpty())
        return fail(QStringLiteral("No PEM certificate in ") + certificateFile);
    QFile keySource(keyFile);
    if (!keySource.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(keyFile, keySource.errorString()));
    const QByteArray keyPem = keySource.readAll();
    QSslKey key;
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        key = QSslKey(keyPem, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        return fail(QStringLiteral("No unencrypted PEM private key (RSA or EC) in ") + keyFile);
    tlsCertificate = chain.first();
    tlsKey = key;
    return true;
}

// ---------------------------------------------------------------- HTTP

void PosSimulator::keep(std::unique_ptr<TimerHandle> timer)
{
    // Fired handles are dropped here, never from inside their own callback.
    std::erase_if(m_pending, [](const std::unique_ptr<TimerHandle> &t) { return !t || !t->isActive(); });
    m_pending.push_back(std::move(timer));
}

void PosSimulator::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString method = methodName(request.method());
    const QUrl url = request.url();
    const QString target = url.path(QUrl::FullyEncoded)
        + (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString());
    ++m_requestCount;
    m_lastHeaders = request.headers();
    m_lastMethod = method;
    m_lastTarget = target;
    m_lastBody = request.body();

    const QStringList segments = segmentsOf(url);
    const bool admin = segments.value(0) == QLatin1String("sim");
    QJsonValue body;
    bool badJson = false;
    if (!request.body().trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            badJson = true;
        else
            body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }

    SimReply reply;
    bool malformed = false;
    const QByteArray key = request.value("idempotency-key");
    const QString requestKey = method + QLatin1Char(' ') + url.path(QUrl::FullyEncoded);
    const std::optional<SimReply> refusal = admin ? adminRefusal(request) : std::nullopt;
    if (refusal) {
        reply = *refusal;
    } else if (!admin && m_errorRate > 0 && int(m_faultRandom.bounded(100)) < m_errorRate) {
        reply = SimReply::error(500, QStringLiteral("Simulated server error"), QStringLiteral("simulated"));
    } else if (!admin && (m_malformed || (m_malformedFeed && isFeed(method, segments)))) {
        malformed = true;
    } else if (badJson) {
        reply = SimReply::error(400, QStringLiteral("Request body is not valid JSON"), QStringLiteral("bad_json"));
    } else if (!admin && isChanging(method) && !key.isEmpty() && m_idempotency.contains(QString::fromLatin1(key))) {
        const Cached &cached = m_idempotency[QString::fromLatin1(key)];
        reply = cached.request == requestKey
            ? cached.reply
            : SimReply::error(422, QStringLiteral("Idempotency-Key was already used for another request"),
                              QStringLiteral("idempotency_key_reused"));
    } else {
        bool isAdmin = false;
        reply = route(method, segments, request, body, &isAdmin);
        if (!admin && isChanging(method) && !key.isEmpty()) {
            m_idempotency.insert(QString::fromLatin1(key), Cached{requestKey, reply});
            m_idempotencyOrder.append(QString::fromLatin1(key));
            while (m_idempotencyOrder.size() > kIdempotencyMemory)
                m_idempotency.remove(m_idempotencyOrder.takeFirst());
        }
    }

    const int status = malformed ? 200 : reply.status;
    // One line per request; bodies (which may hold a PIN) are never logged.
    QString line = method + QLatin1Char(' ') + target + QStringLiteral(" → ") + QString::number(status);
    if (malformed)
        line += QStringLiteral(" (malformed)");
    const int delayMs = admin ? 0 : m_delayMs + (isFeed(method, segments) ? m_feedDelayMs : 0);
    if (delayMs > 0)
        line += QStringLiteral(" (delayed %1 ms)").arg(delayMs);
    qCInfo(lcPosSim).noquote() << line;
    m_requestLog.append(SimRequestRecord{method, target, m_lastHeaders, m_lastBody, status});
    while (m_requestLog.size() > kRequestLogSize)
        m_requestLog.removeFirst();
    Q_EMIT requestHandled(method, target, status);

    if (delayMs > 0) {
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> socket = held->socket();
        keep(m_scheduler.startOneShot(std::chrono::milliseconds(delayMs), [this, held, socket, reply, malformed] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                write(*held, reply, malformed);
        }));
        return;
    }
    write(responder, reply, malformed);
}

std::optional<SimReply> PosSimulator::adminRefusal(const QHttpServerRequest &request) const
{
    if (m_options.adminToken.isEmpty()) {
        if (m_options.address.isLoopback())
            return std::nullopt;
        return SimReply::error(403,
                               QStringLiteral("Admin requests are refused: the simulator listens beyond this machine "
                                              "and was started without an admin token (--admin-token-file)"),
                               QStringLiteral("admin_disabled"));
    }
    const QByteArray given = request.value("authorization");
    if (given.startsWith("Bearer ") && sameSecret(given.mid(7).trimmed(), m_options.adminToken.toUtf8()))
        return std::nullopt;
    return SimReply::error(401, QStringLiteral("Admin requests need \"Authorization: Bearer <admin token>\""),
                           QStringLiteral("admin_token_required"));
}

void PosSimulator::write(QHttpServerResponder &responder, const SimReply &reply, bool malformed)
{
    using Status = QHttpServerResponder::StatusCode;
    if (malformed) {
        responder.write(QByteArray("{\"orders\": [{\"id\": \"broken"), "application/json", Status::Ok);
        return;
    }
    if (!reply.raw.isNull()) {
        responder.write(reply.raw, reply.contentType.isEmpty() ? QByteArray("application/octet-stream") : reply.contentType,
                        Status(reply.status));
        return;
    }
    QByteArray bytes;
    if (reply.body.isObject())
        bytes = QJsonDocument(reply.body.toObject()).toJson(QJsonDocument::Compact);
    else if (reply.body.isArray())
        bytes = QJsonDocument(reply.body.toArray()).toJson(QJsonDocument::Compact);
    else
        bytes = "null";
    responder.write(bytes, "application/json", Status(reply.status));
}

SimReply PosSimulator::route(const QString &method, const QStringList &segments, const QHttpServerRequest &request,
                             const QJsonValue &body, bool *isAdmin)
{
    const QString first = segments.value(0);
    if (first == QLatin1String("health") && segments.size() == 1) {
        if (method != QLatin1String("GET") && method != QLatin1String("HEAD"))
            return methodNotAllowed();
        return SimReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                          {QStringLiteral("branchId"), m_options.branchId}});
    }
    if (first == QLatin1String("ws") && segments.size() == 1)
        return SimReply::error(426, QStringLiteral("WebSocket upgrade required"), QStringLiteral("upgrade_required"));
    if (first == QLatin1String("media") && segments.size() == 3 && segments.at(1) == QLatin1String("products")
        && segments.at(2).endsWith(QLatin1String(".svg"))) {
        if (method != QLatin1String("GET"))
            return methodNotAllowed();
        return m_kitchen->productImage(segments.at(2).chopped(4));
    }
    if (first == QLatin1String("sim")) {
        *isAdmin = true;
        return routeAdmin(method, segments.mid(1), body);
    }
    if (segments.size() >= 3 && first == QLatin1String("api") && segments.at(1) == QLatin1String("v1")
        && segments.at(2) == QLatin1String("kds"))
        return routeApi(method, segments.mid(3), request, body);
    return notFound();
}

SimReply PosSimulator::routeApi(const QString &method, const QStringList &s, const QHttpServerRequest &request,
                                const QJsonValue &body)
{
    const QUrlQuery query(request.url());
    const QStringList groupIds = groupIdsOf(query);
    const bool get = method == QLatin1String("GET");
    const bool patch = method == QLatin1String("PATCH");
    const QString head = s.value(0);

    if (head == QLatin1String("orders")) {
        if (s.size() == 1)
            return get ? m_kitchen->feed(groupIds) : methodNotAllowed();
        if (s.size() == 2 && s.at(1) == QLatin1String("bulk-status")) {
            if (!patch)
                return methodNotAllowed();
            if (auto problem = objectBodyProblem(body, true))
                return *problem;
            return m_kitchen->bulkStatus(groupIds, body);
        }
        if (s.size() == 5 && s.at(2) == QLatin1String("items") && s.at(4) == QLatin1String("status")) {
            if (!patch)
                return methodNotAllowed();
            if (auto problem = objectBodyProblem(body, true))
                return *problem;
            return m_kitchen->updateItemStatus(s.at(1), s.at(3), body);
        }
        if (s.size() == 3) {
            const QString action = s.at(2);
            if (action == QLatin1String("bump"))
                return patch ? m_kitchen->bump(s.at(1), groupIds) : methodNotAllowed();
            if (action == QLatin1String("served"))
                return patch ? m_kitchen->served(s.at(1)) : methodNotAllowed();
            if (action == QLatin1String("recall"))
                return patch ? m_kitchen->recall(s.at(1), groupIds,
                                                 query.queryItemValue(QStringLiteral("targetStatus"), QUrl::FullyDecoded))
                             : methodNotAllowed();
            if (action == QLatin1String("ack-stop"))
                return patch ? m_kitchen->ackStop(s.at(1)) : methodNotAllowed();
        }
        return notFound();
    }
    if (head == QLatin1String("groups") && s.size() == 1)
        return get ? m_kitchen->groups() : methodNotAllowed();
    if (head == QLatin1String("employees")) {
        if (s.size() == 1)
            return get ? m_kitchen->employees() : methodNotAllowed();
        if (s.size() == 2 && s.at(1) == QLatin1String("verify-pin")) {
            if (method != QLatin1String("POST"))
                return methodNotAllowed();
            if (auto problem = objectBodyProblem(body, true))
                return *problem;
            return m_kitchen->verifyPin(body);
        }
        return notFound();
    }
    if (head == QLatin1String("products") && s.size() == 2) {
        if (!get)
            return methodNotAllowed();
        // Photo addresses follow the host the client used, so they work from another machine.
        const QByteArray host = request.value("host");
        const QString scheme = m_options.usesTls() ? QStringLiteral("https://") : QStringLiteral("http://");
        const QString base = host.isEmpty() ? baseUrl() : scheme + QString::fromLatin1(host);
        return m_kitchen->product(s.at(1), base);
    }
    if (head == QLatin1String("cancellations") && s.size() == 3 && s.at(2) == QLatin1String("ack")) {
        if (!patch)
            return methodNotAllowed();
        if (auto problem = objectBodyProblem(body, false))
            return *problem;
        return m_kitchen->ackCancellation(s.at(1), body);
    }
    return notFound();
}

SimReply PosSimulator::routeAdmin(const QString &method, const QStringList &s, const QJsonValue &body)
{
    const bool post = method == QLatin1String("POST");
    const QJsonObject b = body.toObject();
    const QString head = s.value(0);
    auto ok = [](QJsonObject extra = {}) {
        extra.insert(QStringLiteral("ok"), true);
        return SimReply::json(extra);
    };
    if (head == QLatin1String("orders")) {
        if (s.size() == 1) {
            if (method == QLatin1String("GET"))
                return SimReply::json(m_kitchen->ordersJson());
            if (!post)
                return methodNotAllowed();
            if (auto problem = objectBodyProblem(body, true))
                return *problem;
            return m_kitchen->addOrder(b);
        }
        if (s.size() == 3 && post) {
            // Only a new line needs a body; the rest take optional details.
            if (auto problem = objectBodyProblem(body, s.at(2) == QLatin1String("items")))
                return *problem;
            const QString id = s.at(1);
            const QString action = s.at(2);
            const QString reason = b.value(QLatin1String("reason")).toString();
            if (action == QLatin1String("items"))
                return m_kitchen->addLine(id, b);
            if (action == QLatin1String("stop"))
                return m_kitchen->stopOrder(id, reason);
            if (action == QLatin1String("cancel"))
                return m_kitchen->cancel(id, b.value(QLatin1String("itemId")).toString(),
                                         b.value(QLatin1String("quantity")).toInt(0), reason);
            if (action == QLatin1String("freeze"))
                return m_kitchen->setFrozen(id, b.value(QLatin1String("frozen")).toBool(true));
            if (action == QLatin1String("pay"))
                return m_kitchen->setPaid(id, b.value(QLatin1String("paid")).toBool(true));
        }
        return s.size() == 3 ? methodNotAllowed() : notFound();
    }
    if (head == QLatin1String("changes") && s.size() == 1) {
        if (method != QLatin1String("GET"))
            return methodNotAllowed();
        QJsonArray notes;
        for (const ChangeNote &note : std::as_const(m_changeNotes))
            notes.append(QJsonObject{{QStringLiteral("type"), note.type},
                                     {QStringLiteral("orderId"), note.orderId},
                                     {QStringLiteral("version"), note.version},
                                     {QStringLiteral("monotonicNs"), QString::number(note.monotonicNs)}});
        return SimReply::json(notes);
    }
    if (head == QLatin1String("reset") && s.size() == 1) {
        if (!post)
            return methodNotAllowed();
        reset();
        return ok();
    }
    if (head == QLatin1String("generator") && s.size() <= 2) {
        if (!post)
            return methodNotAllowed();
        if (s.value(1) == QLatin1String("tick")) {
            generateOnce();
            return ok();
        }
        if (s.size() == 2)
            return notFound();
        if (auto problem = objectBodyProblem(body, false))
            return *problem;
        if (auto problem = fieldProblem(b, QStringLiteral("enabled"), FieldKind::Flag))
            return *problem;
        if (auto problem = fieldProblem(b, QStringLiteral("rushRate"), FieldKind::Count, 100'000))
            return *problem;
        setGenerator(b.value(QLatin1String("enabled")).toBool(true), b.value(QLatin1String("rushRate")).toDouble(0));
        return ok();
    }
    if (head == QLatin1String("faults")) {
        if (s.size() == 1) {
            if (method == QLatin1String("GET"))
                return SimReply::json(faults());
            if (!post)
                return methodNotAllowed();
            if (auto problem = objectBodyProblem(body, true))
                return *problem;
            for (const auto &[name, kind, most] : {std::tuple{QStringLiteral("delayMs"), FieldKind::Count, 3'600'000.0},
                                                   std::tuple{QStringLiteral("feedDelayMs"), FieldKind::Count, 3'600'000.0},
                                                   std::tuple{QStringLiteral("eventStreamMs"), FieldKind::Count, 3'600'000.0},
                                                   std::tuple{QStringLiteral("errorRatePercent"), FieldKind::Count, 100.0},
                                                   std::tuple{QStringLiteral("malformedJson"), FieldKind::Flag, 0.0},
                                                   std::tuple{QStringLiteral("silentPings"), FieldKind::Flag, 0.0},
                                                   std::tuple{QStringLiteral("silentEvents"), FieldKind::Flag, 0.0},
                                                   std::tuple{QStringLiteral("malformedFeed"), FieldKind::Flag, 0.0},
                                                   std::tuple{QStringLiteral("dropSocketsEverySeconds"), FieldKind::Count, 3600.0}})
                if (auto problem = fieldProblem(b, name, kind, most))
                    return *problem;
            if (b.contains(QLatin1String("silentEvents")))
                setSilentEvents(b.value(QLatin1String("silentEvents")).toBool());
            if (b.contains(QLatin1String("delayMs")))
                setResponseDelay(b.value(QLatin1String("delayMs")).toInt());
            if (b.contains(QLatin1String("feedDelayMs")))
                setFeedDelay(b.value(QLatin1String("feedDelayMs")).toInt());
            if (b.contains(QLatin1String("eventStreamMs")))
                setEventStream(b.value(QLatin1String("eventStreamMs")).toInt());
            if (b.contains(QLatin1String("errorRatePercent")))
                setErrorRate(b.value(QLatin1String("errorRatePercent")).toInt());
            if (b.contains(QLatin1String("malformedJson")))
                setMalformedJson(b.value(QLatin1String("malformedJson")).toBool());
            if (b.contains(QLatin1String("silentPings")))
                setSilentPings(b.value(QLatin1String("silentPings")).toBool());
            if (b.contains(QLatin1String("malformedFeed")))
                setMalformedFeed(b.value(QLatin1String("malformedFeed")).toBool());
            if (b.contains(QLatin1String("dropSocketsEverySeconds")))
                dropSocketsEvery(b.value(QLatin1String("dropSocketsEverySeconds")).toInt());
            return SimReply::json(faults());
        }
        if (s.size() == 2 && post) {
            if (s.at(1) == QLatin1String("close-websockets")) {
                // After this answer is on its way.
                QMetaObject::invokeMethod(this, &PosSimulator::closeAllWebSockets, Qt::QueuedConnection);
                return ok();
            }
            if (s.at(1) == QLatin1String("refuse")) {
                if (auto problem = objectBodyProblem(body, true))
                    return *problem;
                const int seconds = b.value(QLatin1String("seconds")).toInt(0);
                if (seconds <= 0)
                    return SimReply::error(400, QStringLiteral("\"seconds\" must be above 0"), QStringLiteral("bad_request"));
                QMetaObject::invokeMethod(this, [this, seconds] { refuseConnections(seconds); }, Qt::QueuedConnection);
                return ok();
            }
            if (s.at(1) == QLatin1String("clear")) {
                clearFaults();
                return SimReply::json(faults());
            }
        }
        return notFound();
    }
    return notFound();
}

// ---------------------------------------------------------------- live channel

void PosSimulator::acceptWebSockets()
{
    while (m_http && m_http->hasPendingWebSocketConnections()) {
        QWebSocket *socket = m_http->nextPendingWebSocketConnection().release();
        const QUrl url = socket->requestUrl();
        const QUrlQuery query(url);
        if (m_refusing || url.path() != QLatin1String("/ws")) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            socket->deleteLater();
            continue;
        }
        Socket entry{socket, query.queryItemValue(QStringLiteral("deviceId"), QUrl::FullyDecoded),
                     query.queryItemValue(QStringLiteral("role"), QUrl::FullyDecoded)};
        m_sockets.append(entry);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onWebSocketText(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            const qsizetype index = std::find_if(m_sockets.begin(), m_sockets.end(),
                                                 [&](const Socket &s) { return s.socket == socket; }) - m_sockets.begin();
            if (index < m_sockets.size()) {
                const QString deviceId = m_sockets.at(index).deviceId;
                m_sockets.removeAt(index);
                qCInfo(lcPosSim).noquote() << "WS closed" << deviceId;
                Q_EMIT webSocketDisconnected(deviceId);
            }
            socket->deleteLater();
        });
        qCInfo(lcPosSim).noquote() << "WS open deviceId=" + entry.deviceId << "role=" + entry.role;
        Q_EMIT webSocketConnected(entry.deviceId, entry.role);
    }
}

void PosSimulator::onWebSocketText(QWebSocket *socket, const QString &text)
{
    // Anything but a ping object is ignored, malformed text included.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject() || doc.object().value(QLatin1String("type")).toString() != QLatin1String("ping"))
        return;
    if (m_silentPings)
        return;
    socket->sendTextMessage(QStringLiteral("{\"type\":\"pong\"}"));
}

void PosSimulator::broadcast(const QString &type, const QJsonObject &payload)
{
    // The kitchen has just changed, so the next feed answer holds this.
    m_changeNotes.append(ChangeNote{type, payload.value(QLatin1String("orderId")).toString(),
                                    payload.value(QLatin1String("version")).toInt(),
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch()).count()});
    while (m_changeNotes.size() > kChangeNoteMemory)
        m_changeNotes.removeFirst();
    send(type, payload);
}

void PosSimulator::send(const QString &type, const QJsonObject &payload)
{
    if (m_silentEvents)
        return;
    const QString message = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("payload"), payload}})
            .toJson(QJsonDocument::Compact));
    for (const Socket &s : std::as_const(m_sockets))
        s.socket->sendTextMessage(message);
    Q_EMIT eventPushed(type);
}

QStringList PosSimulator::webSocketDeviceIds() const
{
    QStringList ids;
    for (const Socket &s : m_sockets)
        ids.append(s.deviceId);
    return ids;
}

// ---------------------------------------------------------------- in-process API

namespace {

QJsonObject orderOf(const SimReply &reply, QString *error)
{
    if (reply.status >= 300) {
        if (error)
            *error = reply.body.toObject().value(QLatin1String("detail")).toString();
        return {};
    }
    const QJsonObject body = reply.body.toObject();
    return body.contains(QLatin1String("order")) ? body.value(QLatin1String("order")).toObject() : body;
}

} // namespace

QJsonObject PosSimulator::addOrder(const QJsonObject &spec, QString *error)
{
    return orderOf(m_kitchen->addOrder(spec), error);
}

QJsonObject PosSimulator::addLine(const QString &orderId, const QJsonObject &spec, QString *error)
{
    return orderOf(m_kitchen->addLine(orderId, spec), error);
}

QJsonObject PosSimulator::stopOrder(const QString &orderId, const QString &reason, QString *error)
{
    return orderOf(m_kitchen->stopOrder(orderId, reason), error);
}

QJsonObject PosSimulator::cancelOrder(const QString &orderId, const QString &reason, QString *error)
{
    return orderOf(m_kitchen->cancel(orderId, {}, 0, reason), error);
}

QString PosSimulator::cancelLine(const QString &orderId, const QString &itemId, int quantity, const QString &reason,
                                 QString *error)
{
    if (itemId.isEmpty()) {
        if (error)
            *error = QStringLiteral("no line given");
        return {};
    }
    const SimReply reply = m_kitchen->cancel(orderId, itemId, quantity, reason);
    if (orderOf(reply, error).isEmpty())
        return {};
    return reply.body.toObject().value(QLatin1String("cancellationIds")).toArray().first().toString();
}

QJsonObject PosSimulator::freezeOrder(const QString &orderId, bool frozen, QString *error)
{
    return orderOf(m_kitchen->setFrozen(orderId, frozen), error);
}

QJsonObject PosSimulator::payOrder(const QString &orderId, bool paid, QString *error)
{
    return orderOf(m_kitchen->setPaid(orderId, paid), error);
}

void PosSimulator::reset()
{
    m_idempotency.clear();
    m_idempotencyOrder.clear();
    m_kitchen->reset();
}

void PosSimulator::generateOnce()
{
    if (m_generator)
        m_generator->step();
}

void PosSimulator::setGenerator(bool enabled, double rushRate)
{
    if (!m_generator)
        return;
    if (enabled)
        m_generator->start(rushRate);
    else
        m_generator->stop();
}

QJsonObject PosSimulator::orderJson(const QString &orderId) const
{
    const SimOrder *o = m_kitchen->order(orderId);
    return o ? m_kitchen->orderJson(*o) : QJsonObject();
}

QByteArray SimRequestRecord::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray PosSimulator::lastRequestHeader(const QByteArray &name) const
{
    return SimRequestRecord{{}, {}, m_lastHeaders, {}, 0}.header(name);
}

// ---------------------------------------------------------------- faults

void PosSimulator::setResponseDelay(int ms) { m_delayMs = std::max(0, ms); }
void PosSimulator::setFeedDelay(int ms) { m_feedDelayMs = std::max(0, ms); }

void PosSimulator::setEventStream(int ms)
{
    m_eventStreamMs = std::max(0, ms);
    m_eventStreamTimer.reset();
    if (m_eventStreamMs > 0)
        m_eventStreamTimer = m_scheduler.startPeriodic(std::chrono::milliseconds(m_eventStreamMs), [this] { streamEvent(); });
}

void PosSimulator::streamEvent()
{
    // Not a change of the kitchen, so it is kept out of the change notes.
    const QJsonArray orders = m_kitchen->ordersJson();
    QJsonObject payload;
    if (!orders.isEmpty()) {
        const QJsonObject order = orders.at(int(m_faultRandom.bounded(int(orders.size())))).toObject();
        payload = QJsonObject{{QStringLiteral("orderId"), order.value(QLatin1String("id"))},
                              {QStringLiteral("version"), order.value(QLatin1String("version"))}};
    }
    send(QStringLiteral("order.updated"), payload);
}
void PosSimulator::setErrorRate(int percent) { m_errorRate = std::clamp(percent, 0, 100); }
void PosSimulator::setMalformedJson(bool on) { m_malformed = on; }
void PosSimulator::setSilentPings(bool on) { m_silentPings = on; }
void PosSimulator::setMalformedFeed(bool on) { m_malformedFeed = on; }

void PosSimulator::dropSocketsEvery(int seconds)
{
    m_dropEverySeconds = std::max(0, seconds);
    m_dropTimer.reset();
    if (m_dropEverySeconds > 0)
        m_dropTimer = m_scheduler.startPeriodic(std::chrono::seconds(m_dropEverySeconds), [this] { dropConnections(); });
}

void PosSimulator::dropConnections()
{
    // As a flaky switch does: every connection ends at once, mid-answer or idle.
    if (m_tcp)
        for (QTcpSocket *socket : m_tcp->findChildren<QTcpSocket *>())
            socket->abort();
    const QList<Socket> sockets = m_sockets;
    for (const Socket &s : sockets)
        s.socket->abort();
    qCInfo(lcPosSim).noquote() << "Dropped every connection";
}
void PosSimulator::setSilentEvents(bool on) { m_silentEvents = on; }

void PosSimulator::clearFaults()
{
    m_delayMs = 0;
    m_feedDelayMs = 0;
    setEventStream(0);
    m_errorRate = 0;
    m_malformed = false;
    m_malformedFeed = false;
    m_silentPings = false;
    dropSocketsEvery(0);
    m_silentEvents = false;
}

QJsonObject PosSimulator::faults() const
{
    return QJsonObject{{QStringLiteral("delayMs"), m_delayMs},
                       {QStringLiteral("feedDelayMs"), m_feedDelayMs},
                       {QStringLiteral("eventStreamMs"), m_eventStreamMs},
                       {QStringLiteral("errorRatePercent"), m_errorRate},
                       {QStringLiteral("malformedJson"), m_malformed},
                       {QStringLiteral("silentPings"), m_silentPings},
                       {QStringLiteral("malformedFeed"), m_malformedFeed},
                       {QStringLiteral("dropSocketsEverySeconds"), m_dropEverySeconds},
                       {QStringLiteral("silentEvents"), m_silentEvents},
                       {QStringLiteral("refusing"), m_refusing}};
}

void PosSimulator::closeAllWebSockets()
{
    const QList<Socket> sockets = m_sockets;
    for (const Socket &s : sockets)
        s.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("closed by the simulator"));
}

void PosSimulator::stopListening()
{
    if (!m_tcp)
        return;
    m_tcp->close();
    // A server that is down also drops the connections it had.
    for (QTcpSocket *socket : m_tcp->findChildren<QTcpSocket *>())
        socket->disconnectFromHost();
    const QList<Socket> sockets = m_sockets;
    for (const Socket &s : sockets)
        s.socket->abort();
}

void PosSimulator::refuseConnections(int seconds)
{
    if (!m_tcp || seconds <= 0)
        return;
    m_refusing = true;
    stopListening();
    qCInfo(lcPosSim).noquote() << "Refusing connections for" << seconds << "s";
    m_refuseTimer = m_scheduler.startOneShot(std::chrono::seconds(seconds), [this] {
        m_refusing = false;
        if (!m_tcp->listen(m_options.address, m_port))
            qCWarning(lcPosSim).noquote() << "Cannot listen again on port" << m_port << ":" << m_tcp->errorString();
        else
            qCInfo(lcPosSim).noquote() << "Accepting connections again";
    });
}
