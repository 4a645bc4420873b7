#pragma once

#include <QString>

#include <memory>

// Advertises the simulator as "_tarlon-pos._tcp" with a TXT entry "branchId"
// through the Avahi daemon. Without a daemon it logs one line and keeps trying
// quietly; when the daemon comes (back), the service is registered again.
class Scheduler;

class SimDnsSd {
public:
    static constexpr const char *kServiceType = "_tarlon-pos._tcp";

    explicit SimDnsSd(Scheduler &scheduler); // paces the retries
    ~SimDnsSd();

    void publish(quint16 port, const QString &branchId, const QString &name = {});
    bool isRegistered() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};
