/*
 * Reads one employee from JSON through a checked reader, which reports problems against the given
 * context.
 */
#include "features/auth/data/KdsEmployeeDto.h"

KdsEmployeeDto KdsEmployeeDto::fromJson(const QJsonValue &json, const KdsReadContext &ctx)
{
    const KdsJson::Reader r(json, ctx, QStringLiteral("employee"));
    KdsEmployeeDto d;
    d.id = r.requiredText(QStringLiteral("id"));
    d.name = r.textOr(QStringLiteral("name"), QString());
    // The fallback is an empty role, for which isKitchen() is false, so such an employee is not
    // accepted as a cook.
    d.role = r.textOr(QStringLiteral("role"), QString());
    (void)r.nullableText(QStringLiteral("avatar"));
    d.isActive = r.strictBool(QStringLiteral("isActive"), true);
    return d;
}
