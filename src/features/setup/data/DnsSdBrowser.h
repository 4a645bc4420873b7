#pragma once

#include "core/async/Futures.h"

#include <QByteArray>
#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// One advertised instance as the browser knows it at the moment of asking.
// Fields stay absent until resolution fills them in.
struct DnsSdService {
    std::optional<QString> name;
    std::optional<int> port;
    std::optional<QList<QHostAddress>> addresses;
    // Key → raw value; a key without "=" has an absent value.
    std::optional<QMap<QString, std::optional<QByteArray>>> txt;

    bool operator==(const DnsSdService &) const = default;
};

enum class DnsSdAddressFamily { IPv4, IPv6, Any };

struct DnsSdBrowseOptions {
    bool autoResolve = true;
    DnsSdAddressFamily addressFamily = DnsSdAddressFamily::IPv4;
};

// A running browse. Its list grows (and entries get filled in) while the
// event loop runs.
class DnsSdDiscovery {
public:
    virtual ~DnsSdDiscovery() = default;
    virtual QList<DnsSdService> services() const = 0;
};

// Starting or stopping a browse failed (no daemon, no bus, refused).
class DnsSdFailure : public KdsException {
public:
    using KdsException::KdsException;
    KDS_EXCEPTION(DnsSdFailure)
};

// The platform's DNS-SD browser, reduced to what discovery needs.
class DnsSdBrowser {
public:
    virtual ~DnsSdBrowser() = default;
    // Fails with DnsSdFailure when browsing cannot start.
    virtual QFuture<std::shared_ptr<DnsSdDiscovery>> startDiscovery(const QString &serviceType,
                                                                    DnsSdBrowseOptions options) = 0;
    virtual QFuture<void> stopDiscovery(const std::shared_ptr<DnsSdDiscovery> &discovery) = 0;
};
