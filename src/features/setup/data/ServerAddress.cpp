/*
 * Stateless text and QUrl helpers for a server address; nothing here touches the network.
 */
#include "features/setup/data/ServerAddress.h"

namespace ServerAddress {

bool hasAcceptedScheme(const QString &address)
{
    return address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"));
}

QString healthUrl(const QString &address)
{
    return address + QStringLiteral("/health");
}

std::optional<QUrl> requestUrl(const QString &url)
{
    QUrl target(url, QUrl::StrictMode);
    // A bare path such as "/health" parses as a valid URL, so the host is tested too.
    if (!target.isValid() || target.host().isEmpty())
        return std::nullopt;
    return target;
}

} // namespace ServerAddress
