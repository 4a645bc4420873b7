/*
 * Reports a failed load of the staff list as an exception, with the HTTP status when the server
 * answered.
 */
#pragma once

#include "core/async/Futures.h"

#include <QString>

#include <optional>

// The staff list could not be loaded.
class EmployeeFetchFailure : public KdsException {
public:
    explicit EmployeeFetchFailure(const QString &message, std::optional<int> statusCode = std::nullopt)
        : KdsException(message), m_statusCode(statusCode)
    {
    }
    KDS_EXCEPTION(EmployeeFetchFailure)

    const std::optional<int> &statusCode() const { return m_statusCode; }

    // "EmployeeFetchFailure(503): message"
    QString toString() const
    {
        // Both places are filled in one pass, so percent signs in the message are not taken for
        // places.
        return QStringLiteral("EmployeeFetchFailure(%1): %2")
            .arg(m_statusCode ? QString::number(*m_statusCode) : QStringLiteral("null"), message());
    }

private:
    // Empty when there was no answer; toString() then prints "null".
    std::optional<int> m_statusCode;
};
