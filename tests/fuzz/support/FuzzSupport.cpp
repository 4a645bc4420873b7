/*
 * Turns raw fuzzer bytes into the byte arrays, answers and errors the readers take: answer() keeps
 * the bytes raw next to their decoded form, and serverError() wraps such an answer and puts its
 * status in the message.
 */
#include "FuzzSupport.h"

#include <QtGlobal>

namespace Fuzz {

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

void silenceLogs()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

ApiResponse answer(int status, const QByteArray &raw)
{
    ApiResponse response;
    response.statusCode = status;
    response.rawBody = raw;
    response.body = ApiClient::decodeBody(raw);
    return response;
}

ApiError serverError(const ApiResponse &response)
{
    return ApiError(ApiErrorKind::BadResponse,
                    QStringLiteral("the server answered with status %1").arg(response.statusCode), "GET",
                    QStringLiteral("/api/v1/kds"), response);
}

} // namespace Fuzz
