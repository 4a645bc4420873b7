#pragma once

#include "core/async/Futures.h"

#include <QString>

#include <optional>

class ApiError;

// Every failure of a kitchen endpoint, with a message fit for a cook.
class KdsApiFailure : public KdsException {
public:
    explicit KdsApiFailure(const QString &message, std::optional<int> statusCode = std::nullopt,
                           std::optional<QString> code = std::nullopt)
        : KdsException(message), m_statusCode(statusCode), m_code(std::move(code))
    {
    }
    KDS_EXCEPTION(KdsApiFailure)

    // From a failed exchange: the server's own message when its error body has
    // one, else the HTTP client's message, else "Tarmoq xatoligi".
    static KdsApiFailure fromApiError(const ApiError &error);

    const std::optional<int> &statusCode() const { return m_statusCode; }
    const std::optional<QString> &code() const { return m_code; }

    // "KdsApiFailure(503/code): message", absent parts as null.
    QString toString() const;

private:
    std::optional<int> m_statusCode;
    std::optional<QString> m_code;
};
