#pragma once

#include "core/providers/AppContainer.h"
#include "features/auth/data/AuthFailure.h"
#include "features/auth/data/KdsEmployeeDto.h"

#include <QFuture>
#include <QString>

#include <optional>

class ApiClient;
class ApiError;
class SessionStorage;
struct ApiResponse;

// Signs a cook in by PIN. Only kitchen staff are accepted; on success the
// cook is recorded in the session store before the future completes (on
// disk, or in memory while the disk refuses writes: the store saves it once
// it can).
class AuthRepository {
public:
    AuthRepository(ApiClient &client, SessionStorage &session) : m_client(client), m_session(session) {}

    // Fails with AuthFailure; a malformed answer with KdsTypeError. A session
    // the disk does not take yet is no failure. The PIN is never logged.
    QFuture<KdsEmployeeDto> verifyPin(const QString &pin, const std::optional<QString> &employeeId = std::nullopt);

    // The answer to a PIN check: the cook to sign in, or the AuthFailure
    // (KdsTypeError for a malformed answer). Records nothing.
    static KdsEmployeeDto readAnswer(const ApiResponse &response);
    // An exchange that failed (no answer, or a status of 500 or more).
    static AuthFailure failureOf(const ApiError &error);

    static inline const QString kEmptyPin = QStringLiteral("PIN bo'sh bo'lishi mumkin emas");
    static inline const QString kNotACook = QStringLiteral("Bu xodim oshpaz emas — KDS faqat oshpazlar uchun.");
    static inline const QString kNoUser = QStringLiteral("Server javobida user obyekti yo'q");
    static inline const QString kNotConfirmed = QStringLiteral("PIN tasdiqlanmadi");
    static inline const QString kNotAnswering = QStringLiteral("Server javob bermayapti. Tarmoq aloqasini tekshiring.");
    static inline const QString kCannotConnect =
        QStringLiteral("LAN server bilan ulanib bo'lmadi. IP manzilni va server holatini tekshiring.");
    static inline const QString kBadCertificate = QStringLiteral("Server sertifikati noto'g'ri.");
    static inline const QString kCancelled = QStringLiteral("So'rov bekor qilindi.");
    static inline const QString kNetworkError = QStringLiteral("Tarmoq xatoligi yuz berdi.");

private:
    ApiClient &m_client;
    SessionStorage &m_session;
};

extern const Provider<AuthRepository> authRepositoryProvider;
