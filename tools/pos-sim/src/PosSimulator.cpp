/*
 * Serves the POS protocol over HTTP and WebSocket from an in-memory SimKitchen, and offers the
 * same actions as direct calls for code in the same process. A request goes through handle(),
 * which records it, applies admin checks, simulated faults and the idempotency memory, and
 * otherwise asks route() and routeApi() for a SimReply that write() sends. Changes travel the
 * other way: the kitchen's changed signal reaches onKitchenChanged(), which notes the change and
 * pushes it to the live channel. start() must succeed before requests, generated orders or the
 * connection controls have any effect.
 */
#include "PosSimulator.h"

#include "SimAdminRoutes.h"
#include "SimBodyCheck.h"
#include "SimDnsSd.h"
#include "SimFaults.h"
#include "SimGenerator.h"
#include "SimLiveChannel.h"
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

#include <chrono>

namespace {

// How many Idempotency-Key replies are kept; the oldest is forgotten first.
constexpr int kIdempotencyMemory = 2000;

// The names are compared as text throughout routing. A method outside the list becomes "OTHER",
// which no route accepts and isChanging() does not count as a change.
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
    // Splitting the still encoded path is what keeps "orders/a%2Fb/bump" at three segments, with
    // "a/b" as the middle one; decoding first would give four.
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    // Empty parts are skipped, so doubled or trailing slashes do not alter which route matches.
    for (const QByteArray &part : path.split('/'))
        if (!part.isEmpty())
            result.append(QUrl::fromPercentEncoding(part));
    return result;
}

// Takes one comma-separated groupId parameter: "groupId=grill, fry,," gives "grill" and "fry". A
// missing or blank parameter gives an empty list.
QStringList groupIdsOf(const QUrlQuery &query)
{
    QStringList ids;
    for (const QString &id : query.queryItemValue(QStringLiteral("groupId"), QUrl::FullyDecoded).split(QLatin1Char(',')))
        if (!id.trimmed().isEmpty())
            ids.append(id.trimmed());
    return ids;
}

// Equal texts, compared in a time that does not depend on where they differ.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // The loop below indexes both arrays with one counter, so it depends on equal sizes.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // XOR leaves a bit wherever two bytes differ, and OR keeps it to the end, so the loop has no
    // early exit: 'A' against 'C' leaves 2, and the result stays non-zero whatever follows.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// Matches the order list alone, not paths below it such as a single order's actions. The feed
// delay and the malformed feed fault apply to just these requests.
bool isFeed(const QString &method, const QStringList &segments)
{
    return method == QLatin1String("GET")
        && segments == QStringList{QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("kds"), QStringLiteral("orders")};
}

// Methods whose replies are remembered under an Idempotency-Key; a GET with such a key is simply
// run again.
bool isChanging(const QString &method)
{
    return method == QLatin1String("POST") || method == QLatin1String("PATCH") || method == QLatin1String("PUT")
        || method == QLatin1String("DELETE");
}

} // namespace

// The seed is read from m_options because the parameter has been moved from by then. The live
// channel and the admin routes are given references to the kitchen and the faults, so those two
// must be built earlier and outlive them. The connections are made here, but nothing listens on
// the network until start().
PosSimulator::PosSimulator(PosSimulatorOptions options, Scheduler &scheduler, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_scheduler(scheduler),
      m_kitchen(std::make_unique<SimKitchen>(scheduler)),
      m_faults(std::make_unique<SimFaults>(scheduler, m_options.seed)),
      m_live(std::make_unique<SimLiveChannel>(*m_kitchen, *m_faults)),
      m_admin(std::make_unique<SimAdminRoutes>(*this, *m_faults))
{
    connect(m_kitchen.get(), &SimKitchen::changed, this, &PosSimulator::onKitchenChanged);
    connect(m_faults.get(), &SimFaults::streamEventDue, m_live.get(), &SimLiveChannel::streamEvent);
    connect(m_faults.get(), &SimFaults::dropDue, this, &PosSimulator::dropConnections);
    connect(m_live.get(), &SimLiveChannel::connected, this, &PosSimulator::webSocketConnected);
    connect(m_live.get(), &SimLiveChannel::disconnected, this, &PosSimulator::webSocketDisconnected);
    connect(m_live.get(), &SimLiveChannel::eventPushed, this, &PosSimulator::eventPushed);
}

// The generator and the live channel hold references to the kitchen, so they go first, while it
// still exists. Resetting a pointer that start() never filled does nothing.
PosSimulator::~PosSimulator()
{
    m_generator.reset();
    m_dnsSd.reset();
    m_live.reset();
}

// Loads the fixture, wires the HTTP routes, opens the port and only then starts what depends on
// them: the generator and the DNS-SD record. The first failing step logs its reason, stores it if
// error is not null, and returns false.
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
    // Runs after the fixture is loaded, so the kitchen starts from the new data.
    m_kitchen->reset();

    m_http = std::make_unique<QHttpServer>();
    // The upgrade is handed over only when a route matches /ws; the route itself
    // answers plain requests and stays silent for upgrades.
    m_http->route(QStringLiteral("/ws"), [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        // Writing an answer here would spoil the WebSocket handshake; newWebSocketConnection below
        // takes over the socket instead.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return;
        handle(request, std::move(responder));
    });
    // Everything except /ws lands here, because no other route is registered; handle() does its
    // own routing and gives the 404s.
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
    connect(m_http.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        if (m_http)
            m_live->accept(*m_http);
    });

    // Either server is a child of m_http, so m_http owns it and m_tcp is a plain pointer that must
    // not be deleted separately.
    if (m_options.usesTls()) {
        // The handshake happens before QHttpServer sees the socket.
        auto *tls = new QSslServer(m_http.get());
        // Starting from the default configuration keeps the usual protocol and cipher settings;
        // just the certificate and key are replaced.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_options.tlsCertificate);
        configuration.setPrivateKey(m_options.tlsKey);
        tls->setSslConfiguration(configuration);
        m_tcp = tls;
    } else {
        m_tcp = new QTcpServer(m_http.get());
    }
    // Comes before bind(), since QHttpServer expects a server that is already listening.
    if (!m_tcp->listen(m_options.address, m_options.port))
        return fail(QStringLiteral("Cannot listen on %1:%2: %3")
                        .arg(m_options.address.toString()).arg(m_options.port).arg(m_tcp->errorString()));
    // With port 0 the system picks one, so the real number is read back. The URLs, the DNS-SD
    // record and a later re-listen use m_port, not the option.
    m_port = m_tcp->serverPort();
    m_http->bind(m_tcp);

    // Created even when automatic orders are off, so that generateOnce() and setGenerator() can
    // use it later.
    m_generator = std::make_unique<SimGenerator>(*m_kitchen, m_scheduler, m_options.seed);
    if (m_options.generator)
        m_generator->start(m_options.rushRate);
    if (m_options.adminToken.isEmpty() && !m_options.address.isLoopback())
        qCWarning(lcPosSim).noquote() << "Admin requests (/sim/) are refused: listening beyond this machine"
                                         " without an admin token (--admin-token-file)";
    // Published last, when the port is open and known, so a client that finds the record can
    // connect at once.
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

// ---------------------------------------------------------------- HTTP

void PosSimulator::keep(std::unique_ptr<TimerHandle> timer)
{
    // Fired handles are dropped here, never from inside their own callback.
    std::erase_if(m_pending, [](const std::unique_ptr<TimerHandle> &t) { return !t || !t->isActive(); });
    // The list is swept only when another timer is added, so finished handles may stay in it until
    // then.
    m_pending.push_back(std::move(timer));
}

// Picks one reply in a fixed order of checks, logs and records it, then writes it now or after the
// simulated delay. The request's effect on the kitchen happens at once in either case; a delay
// holds back the answer alone.
void PosSimulator::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString method = methodName(request.method());
    const QUrl url = request.url();
    const QString target = url.path(QUrl::FullyEncoded)
        + (url.hasQuery() ? QLatin1Char('?') + url.query(QUrl::FullyEncoded) : QString());
    // Counted and stored before any check, so refused, failed and admin requests show up here as
    // well.
    ++m_requestCount;
    m_lastHeaders = request.headers();
    m_lastMethod = method;
    m_lastTarget = target;
    m_lastBody = request.body();

    const QStringList segments = segmentsOf(url);
    // Admin requests skip the simulated faults, the delay and the idempotency memory, so the
    // faults can still be switched off while all other requests fail.
    const bool admin = segments.value(0) == QLatin1String("sim");
    QJsonValue body;
    bool badJson = false;
    // An empty or blank body is not an error: body stays a null JSON value, and routes that need
    // an object check for it themselves.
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
    // Method and path without the query or body, such as "PATCH /api/v1/kds/orders/7/bump". A
    // reused key is matched against this text.
    const QString requestKey = method + QLatin1Char(' ') + url.path(QUrl::FullyEncoded);
    const std::optional<SimReply> refusal = admin ? adminRefusal(request) : std::nullopt;
    // The order of these branches matters. The admin check precedes the work it guards. Simulated
    // failures come before the idempotency lookup and never reach the branch that stores replies,
    // so a client retrying with the same key after a simulated 500 has its change carried out.
    if (refusal) {
        reply = *refusal;
    } else if (!admin && m_faults->failsNow()) {
        reply = SimReply::error(500, QStringLiteral("Simulated server error"), QStringLiteral("simulated"));
    } else if (!admin && (m_faults->malformedJson() || (m_faults->malformedFeed() && isFeed(method, segments)))) {
        malformed = true;
    } else if (badJson) {
        reply = SimReply::error(400, QStringLiteral("Request body is not valid JSON"), QStringLiteral("bad_json"));
    } else if (!admin && isChanging(method) && !key.isEmpty() && m_idempotency.contains(QString::fromLatin1(key))) {
        // The same key with the same method and path returns the stored reply without touching the
        // kitchen, so a repeated bump does not advance an order twice. With a different path it is
        // a 422.
        const Cached &cached = m_idempotency[QString::fromLatin1(key)];
        reply = cached.request == requestKey
            ? cached.reply
            : SimReply::error(422, QStringLiteral("Idempotency-Key was already used for another request"),
                              QStringLiteral("idempotency_key_reused"));
    } else {
        reply = route(method, segments, request, body);
        // Whatever route() answered is stored, error replies included, so a repeat of a rejected
        // change gets the same rejection until the key is dropped or reset() runs.
        if (!admin && isChanging(method) && !key.isEmpty()) {
            m_idempotency.insert(QString::fromLatin1(key), Cached{requestKey, reply});
            m_idempotencyOrder.append(QString::fromLatin1(key));
            // A key gets here only if it was not in the hash, so list and hash hold the same keys.
            // The 2001st insertion removes the oldest from both.
            while (m_idempotencyOrder.size() > kIdempotencyMemory)
                m_idempotency.remove(m_idempotencyOrder.takeFirst());
        }
    }

    // A malformed answer is sent with status 200, so the log and the record must show that and not
    // the unused reply's status.
    const int status = malformed ? 200 : reply.status;
    // One line per request; bodies (which may hold a PIN) are never logged.
    QString line = method + QLatin1Char(' ') + target + QStringLiteral(" → ") + QString::number(status);
    if (malformed)
        line += QStringLiteral(" (malformed)");
    // The two delays add up: 200 ms for responses and 300 ms for the feed make the feed 500 ms
    // late and other requests 200 ms.
    const int delayMs = admin ? 0 : m_faults->responseDelay() + (isFeed(method, segments) ? m_faults->feedDelay() : 0);
    if (delayMs > 0)
        line += QStringLiteral(" (delayed %1 ms)").arg(delayMs);
    qCInfo(lcPosSim).noquote() << line;
    m_requestLog.append(SimRequestRecord{method, target, m_lastHeaders, m_lastBody, status});
    while (m_requestLog.size() > kRequestLogSize)
        m_requestLog.removeFirst();
    // Emitted before anything is written, so listeners learn of the request before the client has
    // its answer.
    Q_EMIT requestHandled(method, target, status);

    if (delayMs > 0) {
        // The responder can only be moved, while a lambda stored as a callback may need copying;
        // the shared pointer allows that and keeps the responder alive until the timer fires.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        // Turns null if the socket is destroyed during the wait. A client that has left by then
        // gets no write.
        QPointer<QTcpSocket> socket = held->socket();
        keep(m_scheduler.startOneShot(std::chrono::milliseconds(delayMs), [this, held, socket, reply, malformed] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                write(*held, reply, malformed);
        }));
        return;
    }
    write(responder, reply, malformed);
}

// An empty optional means the request may proceed. Without a token, just a loopback listener lets
// admin requests in and others get 403; with a token, it is required on loopback too, and a
// missing or wrong one gets 401.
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
    // "Bearer " is seven characters long, hence mid(7). The prefix is matched with exact case.
    if (given.startsWith("Bearer ") && sameSecret(given.mid(7).trimmed(), m_options.adminToken.toUtf8()))
        return std::nullopt;
    return SimReply::error(401, QStringLiteral("Admin requests need \"Authorization: Bearer <admin token>\""),
                           QStringLiteral("admin_token_required"));
}

// Three kinds of answer, in order of precedence: the deliberately broken JSON, raw bytes with
// their own content type, and a JSON body.
void PosSimulator::write(QHttpServerResponder &responder, const SimReply &reply, bool malformed)
{
    using Status = QHttpServerResponder::StatusCode;
    if (malformed) {
        responder.write(QByteArray("{\"orders\": [{\"id\": \"broken"), "application/json", Status::Ok);
        return;
    }
    // Tests for null, not for empty, so a reply can carry raw content of zero length.
    if (!reply.raw.isNull()) {
        responder.write(reply.raw, reply.contentType.isEmpty() ? QByteArray("application/octet-stream") : reply.contentType,
                        Status(reply.status));
        return;
    }
    // QJsonDocument is built from an object or an array, so any other body is written out as the
    // literal null.
    QByteArray bytes;
    if (reply.body.isObject())
        bytes = QJsonDocument(reply.body.toObject()).toJson(QJsonDocument::Compact);
    else if (reply.body.isArray())
        bytes = QJsonDocument(reply.body.toArray()).toJson(QJsonDocument::Compact);
    else
        bytes = "null";
    responder.write(bytes, "application/json", Status(reply.status));
}

// Chooses by the leading path segments and returns a reply without writing it, which lets handle()
// store it for repeats. Here a known path with the wrong method gives 405 and an unknown path 404.
SimReply PosSimulator::route(const QString &method, const QStringList &segments, const QHttpServerRequest &request,
                             const QJsonValue &body)
{
    // value(0) gives an empty string for the bare path "/", which matches nothing below and ends
    // as a 404.
    const QString first = segments.value(0);
    if (first == QLatin1String("health") && segments.size() == 1) {
        if (method != QLatin1String("GET") && method != QLatin1String("HEAD"))
            return SimReply::methodNotAllowed();
        return SimReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                          {QStringLiteral("branchId"), m_options.branchId}});
    }
    // Upgrade requests were already set aside by the route in start(), so what arrives here is a
    // plain request.
    if (first == QLatin1String("ws") && segments.size() == 1)
        return SimReply::error(426, QStringLiteral("WebSocket upgrade required"), QStringLiteral("upgrade_required"));
    if (first == QLatin1String("media") && segments.size() == 3 && segments.at(1) == QLatin1String("products")
        && segments.at(2).endsWith(QLatin1String(".svg"))) {
        if (method != QLatin1String("GET"))
            return SimReply::methodNotAllowed();
        // Cuts the four characters of ".svg", so "burger.svg" looks up "burger".
        return m_kitchen->fixture().productImage(segments.at(2).chopped(4));
    }
    if (first == QLatin1String("sim"))
        return m_admin->route(method, segments.mid(1), body);
    // The three prefix segments are removed, so routeApi() sees "orders", "7", "bump" for
    // /api/v1/kds/orders/7/bump.
    if (segments.size() >= 3 && first == QLatin1String("api") && segments.at(1) == QLatin1String("v1")
        && segments.at(2) == QLatin1String("kds"))
        return routeApi(method, segments.mid(3), request, body);
    return SimReply::notFound();
}

// Tells routes apart by their first segment and their exact number of segments, so an extra or
// missing one is a 404. Where a body is checked, the method comes first and the kitchen is called
// last, so a rejected request changes nothing.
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
            return get ? m_kitchen->feed(groupIds) : SimReply::methodNotAllowed();
        // The one two-segment path under orders; a plain orders/7 has no route and falls through
        // to the 404.
        if (s.size() == 2 && s.at(1) == QLatin1String("bulk-status")) {
            if (!patch)
                return SimReply::methodNotAllowed();
            if (auto problem = SimBodyCheck::object(body, true))
                return *problem;
            return m_kitchen->bulkStatus(groupIds, body);
        }
        // For orders/7/items/3/status, s.at(1) is the order id "7" and s.at(3) the item id "3".
        if (s.size() == 5 && s.at(2) == QLatin1String("items") && s.at(4) == QLatin1String("status")) {
            if (!patch)
                return SimReply::methodNotAllowed();
            if (auto problem = SimBodyCheck::object(body, true))
                return *problem;
            return m_kitchen->updateItemStatus(s.at(1), s.at(3), body);
        }
        if (s.size() == 3) {
            const QString action = s.at(2);
            if (action == QLatin1String("bump"))
                return patch ? m_kitchen->bump(s.at(1), groupIds) : SimReply::methodNotAllowed();
            if (action == QLatin1String("served"))
                return patch ? m_kitchen->served(s.at(1)) : SimReply::methodNotAllowed();
            // targetStatus is optional in the query; when absent, an empty string is passed on to
            // recall().
            if (action == QLatin1String("recall"))
                return patch ? m_kitchen->recall(s.at(1), groupIds,
                                                 query.queryItemValue(QStringLiteral("targetStatus"), QUrl::FullyDecoded))
                             : SimReply::methodNotAllowed();
            if (action == QLatin1String("ack-stop"))
                return patch ? m_kitchen->ackStop(s.at(1)) : SimReply::methodNotAllowed();
        }
        return SimReply::notFound();
    }
    if (head == QLatin1String("groups") && s.size() == 1)
        return get ? m_kitchen->fixture().groups() : SimReply::methodNotAllowed();
    if (head == QLatin1String("employees")) {
        if (s.size() == 1)
            return get ? m_kitchen->fixture().employees() : SimReply::methodNotAllowed();
        if (s.size() == 2 && s.at(1) == QLatin1String("verify-pin")) {
            if (method != QLatin1String("POST"))
                return SimReply::methodNotAllowed();
            if (auto problem = SimBodyCheck::object(body, true))
                return *problem;
            return m_kitchen->fixture().verifyPin(body);
        }
        return SimReply::notFound();
    }
    if (head == QLatin1String("products") && s.size() == 2) {
        if (!get)
            return SimReply::methodNotAllowed();
        // Photo addresses follow the host the client used, so they work from another machine.
        const QByteArray host = request.value("host");
        const QString scheme = m_options.usesTls() ? QStringLiteral("https://") : QStringLiteral("http://");
        // A request without a Host header falls back to the simulator's own base URL.
        const QString base = host.isEmpty() ? baseUrl() : scheme + QString::fromLatin1(host);
        return m_kitchen->fixture().product(s.at(1), base);
    }
    if (head == QLatin1String("cancellations") && s.size() == 3 && s.at(2) == QLatin1String("ack")) {
        if (!patch)
            return SimReply::methodNotAllowed();
        if (auto problem = SimBodyCheck::object(body, false))
            return *problem;
        return m_kitchen->ackCancellation(s.at(1), body);
    }
    return SimReply::notFound();
}

// ---------------------------------------------------------------- live channel

void PosSimulator::onKitchenChanged(const QString &type, const QJsonObject &payload)
{
    // The kitchen has just changed, so the next feed answer holds this.
    m_changeNotes.append(ChangeNote{type, payload.value(QLatin1String("orderId")).toString(),
                                    payload.value(QLatin1String("version")).toInt(),
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch()).count()});
    // Keeps the newest notes and drops from the front, so a long run does not grow the list
    // without limit.
    while (m_changeNotes.size() > kChangeNoteMemory)
        m_changeNotes.removeFirst();
    // Sent after the note is stored, so whoever reacts to the event can already find its note and
    // timestamp.
    m_live->send(type, payload);
}

int PosSimulator::webSocketCount() const
{
    return m_live->count();
}

QStringList PosSimulator::webSocketDeviceIds() const
{
    return m_live->deviceIds();
}

void PosSimulator::closeAllWebSockets()
{
    m_live->closeAll();
}

// ---------------------------------------------------------------- in-process API

namespace {

// Turns a kitchen reply into what the in-process calls return. A status of 300 or above gives an
// empty object and copies the "detail" text to error; otherwise it is the "order" member if there
// is one, or else the whole body. On success error is left as it was.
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
    // No item id and a quantity of 0 address the order as a whole.
    return orderOf(m_kitchen->cancel(orderId, {}, 0, reason), error);
}

QString PosSimulator::cancelLine(const QString &orderId, const QString &itemId, int quantity, const QString &reason,
                                 QString *error)
{
    // An empty id passed on would cancel the entire order, as cancelOrder() does, so it is stopped
    // here.
    if (itemId.isEmpty()) {
        if (error)
            *error = QStringLiteral("no line given");
        return {};
    }
    const SimReply reply = m_kitchen->cancel(orderId, itemId, quantity, reason);
    // orderOf() is used for its error handling; an empty result means the cancellation did not go
    // through.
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

// The remembered replies belong to the old orders. Left in place, a reused key would return one of
// them instead of acting on the fresh kitchen. Faults and the request log are not touched.
void PosSimulator::reset()
{
    m_idempotency.clear();
    m_idempotencyOrder.clear();
    m_kitchen->reset();
}

// Makes one generator step on demand, whether or not automatic orders are running. Before start()
// has created the generator it does nothing.
void PosSimulator::generateOnce()
{
    if (m_generator)
        m_generator->step();
}

// The rate matters only when enabling; before start() has created the generator the call has no
// effect.
void PosSimulator::setGenerator(bool enabled, double rushRate)
{
    if (!m_generator)
        return;
    if (enabled)
        m_generator->start(rushRate);
    else
        m_generator->stop();
}

// An unknown id gives an empty object rather than an error.
QJsonObject PosSimulator::orderJson(const QString &orderId) const
{
    const SimOrder *o = m_kitchen->order(orderId);
    return o ? m_kitchen->orderJson(*o) : QJsonObject();
}

QByteArray PosSimulator::lastRequestHeader(const QByteArray &name) const
{
    // Wraps the last headers in a temporary record to reuse its header lookup; the other fields
    // are placeholders.
    return SimRequestRecord{{}, {}, m_lastHeaders, {}, 0}.header(name);
}

// ---------------------------------------------------------------- faults

void PosSimulator::setResponseDelay(int ms) { m_faults->setResponseDelay(ms); }
// Adds to the general response delay instead of replacing it; see handle().
void PosSimulator::setFeedDelay(int ms) { m_faults->setFeedDelay(ms); }
void PosSimulator::setEventStream(int ms) { m_faults->setEventStream(ms); }
void PosSimulator::setErrorRate(int percent) { m_faults->setErrorRate(percent); }
void PosSimulator::setMalformedJson(bool on) { m_faults->setMalformedJson(on); }
// Breaks the order list alone, while setMalformedJson() breaks all answers outside /sim/.
void PosSimulator::setMalformedFeed(bool on) { m_faults->setMalformedFeed(on); }
void PosSimulator::setSilentPings(bool on) { m_faults->setSilentPings(on); }
void PosSimulator::setSilentEvents(bool on) { m_faults->setSilentEvents(on); }
void PosSimulator::dropSocketsEvery(int seconds) { m_faults->dropSocketsEvery(seconds); }
void PosSimulator::clearFaults() { m_faults->clear(); }
QJsonObject PosSimulator::faults() const { return m_faults->json(); }
bool PosSimulator::isRefusing() const { return m_faults->isRefusing(); }

// The port stays open, so clients may reconnect immediately, unlike after stopListening(). Also
// runs whenever the faults emit dropDue.
void PosSimulator::dropConnections()
{
    // As a flaky switch does: every connection ends at once, mid-answer or idle.
    if (m_tcp)
        for (QTcpSocket *socket : m_tcp->findChildren<QTcpSocket *>())
            socket->abort();
    // WebSocket connections were handed to the live channel, so they are ended through it.
    m_live->abortAll();
    qCInfo(lcPosSim).noquote() << "Dropped every connection";
}

// Closes the port first, so a client that loses its connection cannot slip back in. m_tcp itself
// is kept, which lets refuseConnections() listen on it again; called alone, this has no timer to
// reopen the port.
void PosSimulator::stopListening()
{
    if (!m_tcp)
        return;
    m_tcp->close();
    // A server that is down also drops the connections it had.
    for (QTcpSocket *socket : m_tcp->findChildren<QTcpSocket *>())
        socket->disconnectFromHost();
    m_live->abortAll();
}

// Simulates an outage of the given length: the port closes now and a one-shot timer reopens it.
// Without a server, or with zero or negative seconds, nothing happens.
void PosSimulator::refuseConnections(int seconds)
{
    if (!m_tcp || seconds <= 0)
        return;
    m_faults->setRefusing(true);
    stopListening();
    qCInfo(lcPosSim).noquote() << "Refusing connections for" << seconds << "s";
    m_refuseTimer = m_scheduler.startOneShot(std::chrono::seconds(seconds), [this] {
        m_faults->setRefusing(false);
        // Uses m_port, so a simulator started with port 0 returns on the port its clients already
        // know. If another program has taken it meanwhile, a warning is logged and no further
        // attempt follows.
        if (!m_tcp->listen(m_options.address, m_port))
            qCWarning(lcPosSim).noquote() << "Cannot listen again on port" << m_port << ":" << m_tcp->errorString();
        else
            qCInfo(lcPosSim).noquote() << "Accepting connections again";
    });
}
