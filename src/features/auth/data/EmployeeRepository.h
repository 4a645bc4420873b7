#pragma once

#include "core/providers/AppContainer.h"
#include "features/auth/data/EmployeeFetchFailure.h"
#include "features/auth/data/KdsEmployeeDto.h"

#include <QFuture>
#include <QList>

class ApiClient;
class ApiError;
struct ApiResponse;

// The staff list, for picking a cook when a PIN is shared.
class EmployeeRepository {
public:
    explicit EmployeeRepository(ApiClient &client) : m_client(client) {}

    // Active kitchen staff in the server's order. Fails with
    // EmployeeFetchFailure, or KdsTypeError for a malformed list.
    QFuture<QList<KdsEmployeeDto>> listKitchen();

    // The staff list answer: the active kitchen staff, or the
    // EmployeeFetchFailure (KdsTypeError for a malformed list).
    static QList<KdsEmployeeDto> readAnswer(const ApiResponse &response);
    // An exchange that failed (no answer, or a status of 500 or more).
    static EmployeeFetchFailure failureOf(const ApiError &error);

    static inline const QString kLoadFailed = QStringLiteral("Xodimlar yuklanmadi");
    static inline const QString kNotAnswering = QStringLiteral("Server javob bermayapti. Tarmoq aloqasini tekshiring.");
    static inline const QString kCannotConnect = QStringLiteral("LAN server bilan ulanib bo'lmadi.");
    static inline const QString kNetworkError = QStringLiteral("Tarmoq xatoligi yuz berdi.");

private:
    ApiClient &m_client;
};

extern const Provider<EmployeeRepository> employeeRepositoryProvider;
