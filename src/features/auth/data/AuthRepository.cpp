/*
 * Sends a PIN to the server, turns the answer into a kitchen employee, records the sign-in and
 * only then completes the caller's future. Two continuations run in turn, one for the HTTP
 * exchange and one for the session write, and both settle the same Completer. An answer that
 * arrived is judged by readAnswer(), while a failed exchange goes through failureOf(); either way
 * a refusal becomes an AuthFailure, which is logged in one place.
 */
#include "features/auth/data/AuthRepository.h"

#include "core/logging/Log.h"
#include "core/network/ApiClient.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

#include <QJsonObject>

namespace {

// The fallback text, used when the server sent no message of its own.
QString messageForKind(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::ConnectionTimeout:
    case ApiErrorKind::SendTimeout:
    case ApiErrorKind::ReceiveTimeout:
        return AuthRepository::kNotAnswering;
    case ApiErrorKind::ConnectionError:
        return AuthRepository::kCannotConnect;
    case ApiErrorKind::BadCertificate:
        return AuthRepository::kBadCertificate;
    case ApiErrorKind::Cancelled:
        return AuthRepository::kCancelled;
    case ApiErrorKind::BadResponse:
    case ApiErrorKind::Other:
        // The remaining kinds are listed rather than caught by a default label, so a compiler can
        // warn when a new kind is added to the enum.
        break;
    }
    return AuthRepository::kNetworkError;
}

} // namespace

QFuture<KdsEmployeeDto> AuthRepository::verifyPin(const QString &pin, const std::optional<QString> &employeeId)
{
    if (pin.isEmpty())
        return failedFuture<KdsEmployeeDto>(AuthFailure(kEmptyPin));

    QJsonObject body{{QStringLiteral("pin"), pin}};
    // Left out of the body altogether when not given; it names the cook when several share the
    // PIN.
    if (employeeId)
        body.insert(QStringLiteral("employeeId"), *employeeId);

    Completer<KdsEmployeeDto> result;
    // The continuation takes this pointer instead of the repository's own, so it does not touch
    // the repository, but the session store must still exist when the answer comes.
    SessionStorage *session = &m_session;
    m_client.mutate("POST", QStringLiteral("/api/v1/kds/employees/verify-pin"), QJsonValue(body))
        .then([result, session](QFuture<ApiResponse> done) mutable {
            try {
                // The inner try exists to translate: an ApiError becomes an AuthFailure, which the
                // outer handlers then log and pass on like one thrown by readAnswer().
                try {
                    // The future has already finished, so this does not block; it rethrows the
                    // error the exchange ended with.
                    done.waitForFinished();
                } catch (const ApiError &error) {
                    throw failureOf(error);
                }
                // A cancelled exchange can finish with neither an error nor a result, and result()
                // must not be called then.
                if (done.resultCount() == 0)
                    throw AuthFailure(AuthRepository::kCancelled);
                const KdsEmployeeDto employee = readAnswer(done.result());
                session->markLoggedIn(employee.id, employee.name, employee.role)
                    .then([result, employee](QFuture<void> stored) mutable {
                        try {
                            stored.waitForFinished();
                            result.complete(employee);
                        } catch (const StorageFailure &) {
                            // A disk that refuses the write does not undo the
                            // sign-in: it is in the store's memory, the store's
                            // one warning of the outage says it is not saved,
                            // and its next good write stores it.
                            result.complete(employee);
                        } catch (...) {
                            // Anything but a storage failure does fail the sign-in, with its type
                            // kept.
                            result.fail(std::current_exception());
                        }
                    });
            } catch (const AuthFailure &failure) {
                // What the server said, never the PIN: an installer's first
                // clue. A PIN shared by several cooks is no fault: they pick
                // their name next.
                if (failure.code() == QStringLiteral("pin_ambiguous") || failure.statusCode() == 409)
                    qCInfo(lcEmployees).noquote() << "PIN shared by several cooks; the cook picks a name";
                else
                    qCWarning(lcEmployees).noquote() << "PIN check failed: " + failure.toString();
                result.fail(std::current_exception());
            } catch (...) {
                // Other errors, such as KdsTypeError for a malformed answer, reach the caller
                // without a log line here.
                result.fail(std::current_exception());
            }
        });
    return result.future();
}

KdsEmployeeDto AuthRepository::readAnswer(const ApiResponse &response)
{
    // Statuses other than 200 are refused here, so a 409 for a shared PIN leaves with its status
    // and code, which verifyPin() checks when logging.
    if (response.statusCode != 200)
        throw AuthFailure(KdsJson::serverMessage(response.body).value_or(kNotConfirmed), response.statusCode,
                          KdsJson::serverCode(response.body, false));
    const KdsReadContext ctx{.now = QDateTime(), .path = {}};
    const QJsonObject answer = KdsJson::requireObject(response.body, ctx, QStringLiteral("answer"));
    const QJsonValue user = answer.value(QStringLiteral("user"));
    if (!user.isObject())
        throw AuthFailure(kNoUser, response.statusCode);
    const KdsEmployeeDto employee = KdsEmployeeDto::fromJson(user, ctx.at(QStringLiteral("user")));
    // The server answered 200, yet the failure carries 403: the refusal is made here, and callers
    // see it as a forbidden sign-in.
    if (!employee.isKitchen())
        throw AuthFailure(kNotACook, 403);
    return employee;
}

AuthFailure AuthRepository::failureOf(const ApiError &error)
{
    const auto &response = error.response();
    // Without an answer the body is null and the status stays empty, so a timeout yields
    // kNotAnswering and logs as "AuthFailure(null/null)" followed by that message.
    const QJsonValue body = response ? response->body : QJsonValue();
    return AuthFailure(KdsJson::serverMessage(body).value_or(messageForKind(error.kind())),
                       response ? std::optional<int>(response->statusCode) : std::nullopt,
                       KdsJson::serverCode(body, false));
}

const Provider<AuthRepository> authRepositoryProvider("authRepositoryProvider", [](ProviderRef &ref) {
    auto client = ref.watch(apiClientProvider);
    auto session = ref.watch(sessionStorageProvider);
    // The repository holds plain references, so the deleter captures the client and the session to
    // keep both alive until the repository is deleted.
    return std::shared_ptr<AuthRepository>(new AuthRepository(*client, *session),
                                           [client, session](AuthRepository *r) { delete r; });
});
