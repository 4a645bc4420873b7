// The server address the setup screen accepts, typed by hand: the scheme
// rule, the health check's URL, and once stored, the URL of every request
// and of the live channel. Nothing may crash or misbehave, and an address
// that gives the health check a host gives every request one.

#include "FuzzSupport.h"

#include "core/async/Scheduler.h"
#include "core/network/UrlPath.h"
#include "core/network/WsClient.h"
#include "features/setup/data/ServerAddress.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The manual form hands over the address field with blanks trimmed.
    const QString address = QString::fromUtf8(Fuzz::bytes(data, size)).trimmed();
    if (!ServerAddress::hasAcceptedScheme(address))
        return 0;
    if (!ServerAddress::requestUrl(ServerAddress::healthUrl(address)))
        return 0;
    const QString orderPath = QStringLiteral("/api/v1/kds/orders/") + urlPathSegment(address)
        + QStringLiteral("/items/") + urlPathSegment(QStringLiteral("..")) + QStringLiteral("/status");
    (void)urlPathHasDotSegment(orderPath);
    (void)ApiClient::requestUrl(address, orderPath, {{QStringLiteral("groupId"), address}});
    if (!ApiClient::requestUrl(address, QStringLiteral("/api/v1/kds/orders"), {}))
        std::abort();
    SystemScheduler clock;
    WsClient live(address, QStringLiteral("device"), clock);
    (void)live.attemptUrl();
    return 0;
}
