/*
 * Checks the shape of request bodies, returning a ready 400 answer for a bad one and nothing for a
 * good one, so callers can return the result as it is.
 */
#include "SimBodyCheck.h"

std::optional<SimReply> SimBodyCheck::object(const QJsonValue &body, bool required)
{
    if (body.isObject())
        return std::nullopt;
    // JSON null counts as no body, just like an undefined value; an array or a string falls
    // through to the last error.
    if (body.isNull() || body.isUndefined()) {
        if (!required)
            return std::nullopt;
        return SimReply::error(400, QStringLiteral("Request body is missing: a JSON object is needed"),
                               QStringLiteral("bad_request"));
    }
    return SimReply::error(400, QStringLiteral("Request body must be a JSON object"), QStringLiteral("bad_request"));
}

std::optional<SimReply> SimBodyCheck::field(const QJsonObject &body, const QString &name, Kind kind, double most)
{
    // Only a missing field is skipped. An explicit null is a value of the wrong type and fails
    // below.
    const QJsonValue value = body.value(name);
    if (value.isUndefined())
        return std::nullopt;
    if (kind == Kind::Flag && !value.isBool())
        return SimReply::error(400, QStringLiteral("\"%1\" must be true or false").arg(name),
                               QStringLiteral("bad_request"));
    // Both ends of the range are allowed and fractions pass: with most = 10, 0, 2.5 and 10 are
    // fine.
    if (kind == Kind::Count && (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > most))
        return SimReply::error(400, QStringLiteral("\"%1\" must be a number from 0 to %2").arg(name).arg(most),
                               QStringLiteral("bad_request"));
    return std::nullopt;
}
