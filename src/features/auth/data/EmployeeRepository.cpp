/*
 * Fetches the staff list and reduces it to the active kitchen staff. The continuation in
 * listKitchen() sorts the outcome: a failed exchange goes to failureOf(), an answer to
 * readAnswer(), and whatever they throw becomes the error of the returned future. Both helpers are
 * static and the continuation captures nothing, so it does not depend on the repository still
 * existing.
 */
#include "features/auth/data/EmployeeRepository.h"

#include "core/logging/Log.h"
#include "core/network/ApiClient.h"
#include "core/providers/CoreProviders.h"

namespace {

QString messageForKind(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::ConnectionTimeout:
    case ApiErrorKind::SendTimeout:
    case ApiErrorKind::ReceiveTimeout:
        return EmployeeRepository::kNotAnswering;
    case ApiErrorKind::ConnectionError:
        return EmployeeRepository::kCannotConnect;
    // A bad certificate or a cancelled request has no text of its own here and gets the general
    // network message.
    default:
        return EmployeeRepository::kNetworkError;
    }
}

} // namespace

QFuture<QList<KdsEmployeeDto>> EmployeeRepository::listKitchen()
{
    return m_client.get(QStringLiteral("/api/v1/kds/employees"))
        .then([](QFuture<ApiResponse> done) -> QList<KdsEmployeeDto> {
            try {
                done.waitForFinished();
            } catch (const ApiError &error) {
                throw failureOf(error);
            }
            // A cancelled request can end without error or result, so this is checked before
            // result() is called.
            if (done.resultCount() == 0)
                throw EmployeeFetchFailure(EmployeeRepository::kNetworkError);
            return readAnswer(done.result());
        });
}

QList<KdsEmployeeDto> EmployeeRepository::readAnswer(const ApiResponse &response)
{
    // The server's own message wins; kLoadFailed stands in when it sent none.
    if (response.statusCode != 200)
        throw EmployeeFetchFailure(KdsJson::serverMessage(response.body).value_or(kLoadFailed), response.statusCode);

    const KdsReadContext ctx{.now = QDateTime(), .path = QStringLiteral("employees")};
    // A JSON null arrives as the text "null": an empty list.
    const bool isNull = response.rawBody.trimmed() == "null";
    const QJsonArray array = isNull ? QJsonArray() : KdsJson::requireArray(response.body, ctx, true);
    // Read every entry first: one malformed entry rejects the list.
    QList<KdsEmployeeDto> all;
    all.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        all.append(KdsEmployeeDto::fromJson(array.at(i), ctx.at(i)));
    QList<KdsEmployeeDto> kept;
    for (const auto &employee : all) {
        // Both conditions are needed: a cook marked inactive is dropped, and so is active staff
        // with another role. Of five entries with three cooks, one of them inactive, two are kept,
        // and the log says 2 of 5.
        if (employee.isActive && employee.isKitchen())
            kept.append(employee);
    }
    qCInfo(lcEmployees).noquote()
        << QStringLiteral("Loaded %1 kitchen employee(s) of %2 total").arg(kept.size()).arg(all.size());
    return kept;
}

EmployeeFetchFailure EmployeeRepository::failureOf(const ApiError &error)
{
    const auto &response = error.response();
    // With no answer the null body has no message, so the text comes from the kind of error.
    const QJsonValue body = response ? response->body : QJsonValue();
    return EmployeeFetchFailure(KdsJson::serverMessage(body).value_or(messageForKind(error.kind())),
                                response ? std::optional<int>(response->statusCode) : std::nullopt);
}

const Provider<EmployeeRepository> employeeRepositoryProvider("employeeRepositoryProvider", [](ProviderRef &ref) {
    auto client = ref.watch(apiClientProvider);
    // The deleter captures the client because the repository refers to it without owning it.
    return std::shared_ptr<EmployeeRepository>(new EmployeeRepository(*client),
                                               [client](EmployeeRepository *r) { delete r; });
});
