/*
 * Builds the failure replies; the fixed 404 and 405 answers go through error(), so they share its
 * body shape and carry a code a client can compare.
 */
#include "SimReply.h"

#include <QJsonObject>

SimReply SimReply::error(int status, const QString &detail, const QString &code)
{
    QJsonObject body{{QStringLiteral("detail"), detail}};
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    return json(body, status);
}

SimReply SimReply::notFound()
{
    return error(404, QStringLiteral("Not found"), QStringLiteral("not_found"));
}

SimReply SimReply::methodNotAllowed()
{
    return error(405, QStringLiteral("Method not allowed"), QStringLiteral("method_not_allowed"));
}
