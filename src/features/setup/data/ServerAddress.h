#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The rules the setup screen applies to a server address, typed or found.
namespace ServerAddress {

// Only "http://" and "https://" are accepted, compared exactly.
bool hasAcceptedScheme(const QString &address);
// What the health check asks for: the address followed directly by "/health".
QString healthUrl(const QString &address);
// The URL the health check requests; none when the text gives no URL with a host.
std::optional<QUrl> requestUrl(const QString &url);

} // namespace ServerAddress
