#pragma once

#include "features/setup/data/DnsSdBrowser.h"

// DNS-SD through the Avahi daemon (D-Bus system bus, or the bus named by
// DBUS_SYSTEM_BUS_ADDRESS), driven by the Qt event loop's GLib dispatcher.
// Each browse has its own daemon connection, so browses never share state.
class AvahiDnsSdBrowser final : public DnsSdBrowser {
public:
    QFuture<std::shared_ptr<DnsSdDiscovery>> startDiscovery(const QString &serviceType,
                                                            DnsSdBrowseOptions options) override;
    QFuture<void> stopDiscovery(const std::shared_ptr<DnsSdDiscovery> &discovery) override;
};
