#pragma once

#include "features/setup/data/DnsSdBrowser.h"

struct AvahiStringList;

// DNS-SD through the Avahi daemon (D-Bus system bus, or the bus named by
// DBUS_SYSTEM_BUS_ADDRESS), driven by the Qt event loop's GLib dispatcher.
// Each browse has its own daemon connection, so browses never share state.
class AvahiDnsSdBrowser final : public DnsSdBrowser {
public:
    QFuture<std::shared_ptr<DnsSdDiscovery>> startDiscovery(const QString &serviceType,
                                                            DnsSdBrowseOptions options) override;
    QFuture<void> stopDiscovery(const std::shared_ptr<DnsSdDiscovery> &discovery) override;

    // A TXT record as Avahi hands it over: key → raw value, absent for a key
    // without "="; the first of a repeated key wins, as DNS-SD says.
    static QMap<QString, std::optional<QByteArray>> readTxt(AvahiStringList *list);
};
