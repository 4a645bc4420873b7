#pragma once

#include <QString>

enum class ServerHealth {
    Healthy,              // answered with status 200
    Unreachable,          // any other status, a timeout or a transport error
    UntrustedCertificate, // https with a certificate this machine does not trust
    NotSecure,            // https asked, but no TLS handshake came about (a plain http server)
};

// One health check's verdict, with Qt's words for a refused handshake.
struct ServerHealthReport {
    ServerHealth health = ServerHealth::Unreachable;
    QString reason;
};
