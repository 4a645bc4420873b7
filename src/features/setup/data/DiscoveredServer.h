#pragma once

#include <QString>

#include <optional>

// A POS server found on the LAN, ready for the setup screen to check.
struct DiscoveredServer {
    QString baseUrl; // "http://<address>:<port>", no trailing slash
    QString name;
    std::optional<QString> branchId;

    bool operator==(const DiscoveredServer &) const = default;
};
