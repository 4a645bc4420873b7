/*
 * Carries a failed sign-in as an exception: the message to show, plus the HTTP status and the
 * server's error code where there are any.
 */
#pragma once

#include "core/async/Futures.h"

#include <QString>

#include <optional>

// A PIN check that did not sign anyone in, with a message for the cook.
class AuthFailure : public KdsException {
public:
    explicit AuthFailure(const QString &message, std::optional<int> statusCode = std::nullopt,
                         std::optional<QString> code = std::nullopt)
        : KdsException(message), m_statusCode(statusCode), m_code(std::move(code))
    {
    }
    KDS_EXCEPTION(AuthFailure)

    const std::optional<int> &statusCode() const { return m_statusCode; }
    const std::optional<QString> &code() const { return m_code; }

    // "AuthFailure(401/null): message"
    QString toString() const
    {
        // The three-argument arg() fills all places in one pass, so a "%1" inside the server's
        // message is left as it is.
        return QStringLiteral("AuthFailure(%1/%2): %3")
            .arg(m_statusCode ? QString::number(*m_statusCode) : QStringLiteral("null"),
                 m_code.value_or(QStringLiteral("null")), message());
    }

private:
    // Empty when no answer arrived or no request was sent, as with an empty PIN.
    std::optional<int> m_statusCode;
    std::optional<QString> m_code;
};
