/*
 * Sends the kitchen requests and turns each answer into a typed future. A method checks its path
 * ids, builds the path, query and body, and hands the client's request to exchange, which sorts
 * out failures and passes a 200 answer to a reader. Record readers parse on the background pool,
 * and the remaining readers work directly in the continuation. The continuations capture values
 * and not the repository, so a pending answer does not depend on it still existing. Refused ids
 * are reported through the returned future too, so callers have one place to handle errors.
 */
#include "features/kds/data/KdsRepository.h"

#include "core/async/Background.h"
#include "core/async/Scheduler.h"
#include "core/network/ApiClient.h"
#include "core/network/UrlPath.h"
#include "core/providers/CoreProviders.h"

#include <QJsonArray>

namespace {

const QString kBase = QStringLiteral("/api/v1/kds");

// The ids share one query value: "a" and "b" are sent as "a,b", and an empty list gives an empty
// text.
QString groupIdValue(const QStringList &groupIds)
{
    return groupIds.join(QLatin1Char(','));
}

// What exchange does with an ApiError: Translate turns it into a KdsApiFailure, PassOn lets it
// through as it is.
enum class ClientErrors { Translate, PassOn };

// A JSON null reaches us as the text "null" (the client keeps non-document
// bodies as text); both mean "no body".
bool hasNoBody(const ApiResponse &response)
{
    return response.body.isNull() || response.body.isUndefined() || response.rawBody.trimmed() == "null";
}

// An id as one path segment. Percent-encoding keeps "/", "?" and "#" inside
// the segment, but URL handling turns an encoded "." back into a dot, so an
// id that is only dots (or empty) would still move up the path: such ids are
// refused before anything is sent.
std::optional<QString> pathId(const QString &id)
{
    // Only one or two dots have a special meaning as a path segment, so a longer run such as "..."
    // is accepted.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    return urlPathSegment(id);
}

// Tells exchange at compile time whether a reader returns a future, which then has to be
// unwrapped.
template <typename>
constexpr bool isFuture = false;
template <typename T>
constexpr bool isFuture<QFuture<T>> = true;

// One exchange: the response when its status is 200, else the operation's
// failure. A cancelled exchange (its client was dropped) counts as a network
// error so no caller waits forever on it. onOk may hand back a future (a
// record read on the pool); the exchange then finishes with it.
template <typename T, typename OnOk>
QFuture<T> exchange(QFuture<ApiResponse> request, const QString &failMessage, ClientErrors clientErrors, OnOk onOk)
{
    using Read = std::invoke_result_t<OnOk, const ApiResponse &, const QString &>;
    // Taking the future instead of its value lets this body run when the request ended in an
    // exception, so that it can be translated here.
    auto checked = request.then([failMessage, clientErrors, onOk](QFuture<ApiResponse> done) -> Read {
        try {
            // The request has already finished, so this does not block; it is called because it
            // rethrows the stored exception. Anything other than an ApiError leaves the
            // continuation unchanged.
            done.waitForFinished();
        } catch (const ApiError &error) {
            if (clientErrors == ClientErrors::PassOn)
                throw;
            throw KdsApiFailure::fromApiError(error);
        }
        // Has to come before result(), which may not be called on a future that holds no result.
        if (done.resultCount() == 0)
            throw KdsApiFailure(KdsRepository::kNetworkError);
        const ApiResponse response = done.result();
        // Other success codes fail as well: a 204 ends as a failure with failMessage and status
        // 204.
        if (response.statusCode != 200)
            throw KdsApiFailure(failMessage, response.statusCode);
        return onOk(response, failMessage);
    });
    // With a reader that returns QFuture<Dto>, checked is a future of a future. Unwrapping
    // flattens it, so an error from either level arrives on the one future the caller holds.
    if constexpr (isFuture<Read>)
        return checked.unwrap();
    else
        return checked;
}

// A 200 answer without a body where a record is expected fails like any
// other unusable answer. Records are read on the pool: a busy kitchen's
// orders feed runs to thousands of lines.
template <typename Dto>
auto readRecord(Scheduler &clock)
{
    // Read when the request is made, not when the answer arrives. Keeping the value also means the
    // continuation needs no reference to the scheduler, which could be gone by then.
    const QDateTime now = clock.now();
    return [now](const ApiResponse &response, const QString &failMessage) -> QFuture<Dto> {
        if (hasNoBody(response))
            throw KdsApiFailure(failMessage, response.statusCode);
        // The body is copied into the job because response belongs to the continuation and may be
        // destroyed before the pool gets to it.
        return runInBackground([body = response.body, now] {
            return Dto::fromJson(body, KdsReadContext{.now = now, .path = {}});
        });
    };
}

auto ignoreBody()
{
    // For calls where status 200 alone is the result; even an unreadable body does not turn them
    // into failures.
    return [](const ApiResponse &, const QString &) {};
}

} // namespace

QString KdsApiFailure::toString() const
{
    // Missing parts print as null, as in "KdsApiFailure(404/null): text". All three values go into
    // a single arg() call, so a "%1" inside a server message stays plain text.
    return QStringLiteral("KdsApiFailure(%1/%2): %3")
        .arg(m_statusCode ? QString::number(*m_statusCode) : QStringLiteral("null"),
             m_code.value_or(QStringLiteral("null")), message());
}

KdsApiFailure KdsApiFailure::fromApiError(const ApiError &error)
{
    const auto &response = error.response();
    const QJsonValue body = response ? response->body : QJsonValue();
    // value_or steps in only when the server sent no message. An empty server message therefore
    // wins over the error's own text and is then replaced by kNetworkError below.
    QString message = KdsJson::serverMessage(body).value_or(error.message());
    if (message.isEmpty())
        message = KdsRepository::kNetworkError;
    // The status stays unset when there was no response, which lets callers tell an unanswered
    // request from a refused one.
    return KdsApiFailure(message, response ? std::optional<int>(response->statusCode) : std::nullopt,
                         KdsJson::serverCode(body, true));
}

QFuture<KdsFeedDto> KdsRepository::listActiveOrders(const QStringList &groupIds, const ApiAbort &abort)
{
    QueryParameters query;
    // With no groups the parameter is left out entirely, whereas the bulk, bump and recall calls
    // send groupId even when it is empty.
    if (!groupIds.isEmpty())
        query.append({QStringLiteral("groupId"), groupIdValue(groupIds)});
    return exchange<KdsFeedDto>(m_client.get(kBase + QStringLiteral("/orders"), query, abort), kOrdersFailed,
                                ClientErrors::Translate, readRecord<KdsFeedDto>(m_clock));
}

QFuture<QList<QJsonObject>> KdsRepository::listGroups()
{
    return exchange<QList<QJsonObject>>(
        m_client.get(kBase + QStringLiteral("/groups")), kGroupsFailed, ClientErrors::Translate,
        [](const ApiResponse &response, const QString &) {
            // No body means no groups here, while readRecord treats the same answer as a failure.
            if (hasNoBody(response))
                return QList<QJsonObject>();
            // now is set to an empty date explicitly, since the member's default would read the
            // system clock. Error positions start at "groups".
            return kdsGroupsFromJson(response.body, KdsReadContext{.now = {}, .path = QStringLiteral("groups")});
        });
}

QFuture<KdsItemStatusResultDto> KdsRepository::updateItemStatus(const QString &orderId, const QString &itemId,
                                                                KitchenItemStatus status,
                                                                std::optional<int> quantity,
                                                                const std::optional<QString> &employeeId)
{
    // Both ids are checked before the request is built, so a bad item id cannot lead to a
    // half-formed path being sent.
    const auto orderIdSegment = pathId(orderId);
    if (!orderIdSegment)
        return failedFuture<KdsItemStatusResultDto>(KdsApiFailure(kItemStatusFailed));
    const auto itemIdSegment = pathId(itemId);
    if (!itemIdSegment)
        return failedFuture<KdsItemStatusResultDto>(KdsApiFailure(kItemStatusFailed));
    QJsonObject body{{QStringLiteral("status"), wire(status)}};
    // Tests whether a quantity was given, not its value: a quantity of 0 is sent.
    if (quantity)
        body.insert(QStringLiteral("quantity"), *quantity);
    if (employeeId && !employeeId->isEmpty())
        body.insert(QStringLiteral("employeeId"), *employeeId);
    const QString path = kBase + QStringLiteral("/orders/") + *orderIdSegment + QStringLiteral("/items/")
        + *itemIdSegment + QStringLiteral("/status");
    return exchange<KdsItemStatusResultDto>(m_client.mutate("PATCH", path, QJsonValue(body)), kItemStatusFailed,
                                            ClientErrors::Translate, readRecord<KdsItemStatusResultDto>(m_clock));
}

QFuture<BulkStatusResultDto> KdsRepository::bulkUpdateStatus(const QStringList &groupIds, const QStringList &orderIds,
                                                             const QString &targetStatus)
{
    // The order ids travel in the body, not in the path, so they need no pathId check.
    const QJsonObject body{{QStringLiteral("orderIds"), QJsonArray::fromStringList(orderIds)},
                           {QStringLiteral("targetStatus"), targetStatus}};
    const QueryParameters query{{QStringLiteral("groupId"), groupIdValue(groupIds)}};
    return exchange<BulkStatusResultDto>(
        m_client.mutate("PATCH", kBase + QStringLiteral("/orders/bulk-status"), QJsonValue(body), query),
        kBulkFailed, ClientErrors::Translate, readRecord<BulkStatusResultDto>(m_clock));
}

QFuture<KdsOrderDto> KdsRepository::bumpOrder(const QString &orderId, const QStringList &groupIds)
{
    const auto orderIdSegment = pathId(orderId);
    if (!orderIdSegment)
        return failedFuture<KdsOrderDto>(KdsApiFailure(kBumpFailed));
    const QueryParameters query{{QStringLiteral("groupId"), groupIdValue(groupIds)}};
    const QString path = kBase + QStringLiteral("/orders/") + *orderIdSegment + QStringLiteral("/bump");
    // The query is the argument after the body, so the body has to be passed explicitly as none.
    return exchange<KdsOrderDto>(m_client.mutate("PATCH", path, std::nullopt, query), kBumpFailed,
                                 ClientErrors::Translate, readRecord<KdsOrderDto>(m_clock));
}

QFuture<void> KdsRepository::serveOrder(const QString &orderId)
{
    const auto orderIdSegment = pathId(orderId);
    if (!orderIdSegment)
        return failedFuture<void>(KdsApiFailure(kServeFailed));
    const QString path = kBase + QStringLiteral("/orders/") + *orderIdSegment + QStringLiteral("/served");
    return exchange<void>(m_client.mutate("PATCH", path), kServeFailed, ClientErrors::Translate, ignoreBody());
}

QFuture<KdsOrderDto> KdsRepository::recallOrder(const QString &orderId, const QStringList &groupIds,
                                                const QString &targetStatus)
{
    const auto orderIdSegment = pathId(orderId);
    if (!orderIdSegment)
        return failedFuture<KdsOrderDto>(KdsApiFailure(kRecallFailed));
    // Here the target status goes into the query, whereas bulkUpdateStatus puts it into the body.
    const QueryParameters query{{QStringLiteral("groupId"), groupIdValue(groupIds)},
                                {QStringLiteral("targetStatus"), targetStatus}};
    const QString path = kBase + QStringLiteral("/orders/") + *orderIdSegment + QStringLiteral("/recall");
    return exchange<KdsOrderDto>(m_client.mutate("PATCH", path, std::nullopt, query), kRecallFailed,
                                 ClientErrors::Translate, readRecord<KdsOrderDto>(m_clock));
}

QFuture<void> KdsRepository::acknowledgeStop(const QString &orderId)
{
    const auto orderIdSegment = pathId(orderId);
    if (!orderIdSegment)
        return failedFuture<void>(KdsApiFailure(kAckFailed));
    const QString path = kBase + QStringLiteral("/orders/") + *orderIdSegment + QStringLiteral("/ack-stop");
    return exchange<void>(m_client.mutate("PATCH", path), kAckFailed, ClientErrors::Translate, ignoreBody());
}

QFuture<std::optional<QDateTime>> KdsRepository::acknowledgeCancellation(const QString &cancellationId,
                                                                        const std::optional<QString> &employeeId)
{
    const auto cancellationIdSegment = pathId(cancellationId);
    if (!cancellationIdSegment)
        return failedFuture<std::optional<QDateTime>>(KdsApiFailure(kAckFailed));
    QJsonObject body;
    if (employeeId && !employeeId->isEmpty())
        body.insert(QStringLiteral("employeeId"), *employeeId);
    const QString path = kBase + QStringLiteral("/cancellations/") + *cancellationIdSegment
        + QStringLiteral("/ack");
    // The body is sent even without an employee, as an empty object.
    return exchange<std::optional<QDateTime>>(
        m_client.mutate("PATCH", path, QJsonValue(body)), kAckFailed, ClientErrors::Translate,
        [](const ApiResponse &response, const QString &) -> std::optional<QDateTime> {
            // Status 200 already confirms the acknowledgement, so a body that is not an object
            // only costs the time and does not fail the call.
            if (!response.body.isObject())
                return std::nullopt;
            const QJsonValue at = response.body.toObject().value(QStringLiteral("acknowledgedAt"));
            if (at.isNull() || at.isUndefined())
                return std::nullopt;
            // A value that does not parse as a date also gives none; this path raises no
            // KdsTypeError for it.
            return KdsJson::parseDate(KdsJson::textForm(at));
        });
}

QFuture<KdsProductDto> KdsRepository::fetchProduct(const QString &productId)
{
    const auto productIdSegment = pathId(productId);
    if (!productIdSegment)
        return failedFuture<KdsProductDto>(KdsApiFailure(kProductFailed));
    const QString path = kBase + QStringLiteral("/products/") + *productIdSegment;
    // PassOn covers only the ApiError of the exchange. A refused id, a status other than 200 or an
    // empty body still ends as a KdsApiFailure.
    return exchange<KdsProductDto>(m_client.get(path), kProductFailed, ClientErrors::PassOn,
                                   readRecord<KdsProductDto>(m_clock));
}

const Provider<KdsRepository> kdsRepositoryProvider("kdsRepositoryProvider", [](ProviderRef &ref) {
    auto client = ref.watch(apiClientProvider);
    auto scheduler = ref.read(schedulerProvider);
    // The repository holds plain references, so the deleter captures both handles to keep the
    // client and the scheduler held until the repository has been deleted.
    return std::shared_ptr<KdsRepository>(new KdsRepository(*client, *scheduler),
                                          [client, scheduler](KdsRepository *r) { delete r; });
});
