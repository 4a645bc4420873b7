/*
 * Advertises a port over DNS-SD through the Avahi daemon and registers it again as the daemon
 * comes and goes. publish() stores the name, text and port and creates a client; the client
 * callback adds the service once the daemon is running, and the group callback reports the
 * outcome. A name collision leads to another name and a new registration, a lost connection to a
 * queued restart, and a client that cannot be created to a timed retry.
 */
#include "SimDnsSd.h"

#include "SimLog.h"

#include "core/async/Scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-glib/glib-watch.h>

// Holds the Avahi objects and the registration state. Avahi gets a raw pointer to this object as
// userdata, so it must stay at one address while a client exists.
struct SimDnsSd::Private {
    AvahiGLibPoll *poll = nullptr;
    AvahiClient *client = nullptr;
    AvahiEntryGroup *group = nullptr;
    QByteArray name;
    QByteArray txt;
    quint16 port = 0;
    // Set only when the group is established; cleared by drop() and by collisions, failures and a
    // daemon that is registering its host name again.
    bool registered = false;
    // Limits the "not advertised" warning to one per outage; cleared when the daemon runs or
    // publish() is called.
    bool reportedWaiting = false;
    Scheduler *scheduler = nullptr;
    std::unique_ptr<TimerHandle> retry;
    std::unique_ptr<TimerHandle> firedRetry; // kept until the next retry: never freed inside its own callback
    QObject guard; // queued restarts die with this object

    static constexpr std::chrono::seconds kRetry{10};

    ~Private() { drop(); }

    // Returns to the unconnected state and may be called repeatedly, since each pointer is nulled.
    // The client goes before the poll object because it still uses the poll's watches while being
    // freed.
    void drop()
    {
        // Freeing the client frees its entry groups.
        if (client)
            avahi_client_free(client);
        client = nullptr;
        group = nullptr;
        registered = false;
        if (poll)
            avahi_glib_poll_free(poll);
        poll = nullptr;
    }

    void connectClient()
    {
        // A null context means GLib's default main context, so callbacks arrive only while an
        // event loop runs that context.
        poll = avahi_glib_poll_new(nullptr, G_PRIORITY_DEFAULT);
        int error = 0;
        // NO_FAIL: wait for a daemon that is not there yet instead of failing.
        client = avahi_client_new(avahi_glib_poll_get(poll), AVAHI_CLIENT_NO_FAIL, &Private::onClient, this, &error);
        if (!client) {
            // One line, then quiet retries until a daemon (or its bus) shows up.
            if (!reportedWaiting)
                qCWarning(lcPosSim).noquote() << QStringLiteral("DNS-SD not advertised: Avahi is not reachable (%1); "
                                                                "will retry").arg(QString::fromUtf8(avahi_strerror(error)));
            reportedWaiting = true;
            drop();
            // On a retry this code runs inside the callback of the handle in retry, so that handle
            // is moved aside before a new one replaces it. The move frees the handle of the round
            // before, whose callback has long returned.
            firedRetry = std::move(retry);
            retry = scheduler->startOneShot(kRetry, [this] { connectClient(); });
        }
    }

    // Called from the client callback, where the client must not be freed. Queuing lets Avahi
    // return first, and then drop() can free it.
    void restartLater()
    {
        QMetaObject::invokeMethod(&guard, [this] {
            drop();
            connectClient();
        }, Qt::QueuedConnection);
    }

    // Takes the client as an argument because Avahi can call onClient() from within
    // avahi_client_new(), before the client field is set.
    void createService(AvahiClient *c)
    {
        if (!group)
            group = avahi_entry_group_new(c, &Private::onGroup, this);
        if (!group) {
            qCWarning(lcPosSim).noquote() << "DNS-SD: cannot create an entry group:" << avahi_strerror(avahi_client_errno(c));
            return;
        }
        // A group that already has its service is left alone. After a reset it is empty and gets
        // filled again.
        if (!avahi_entry_group_is_empty(group))
            return;
        const int ret = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                      name.constData(), SimDnsSd::kServiceType, nullptr, nullptr, port,
                                                      txt.constData(), nullptr);
        // This collision is with a service on the same host and shows up at once; one with another
        // host arrives later in onGroup(). Each pass tries the next name.
        if (ret == AVAHI_ERR_COLLISION) {
            renameAfterCollision();
            avahi_entry_group_reset(group);
            createService(c);
            return;
        }
        if (ret < 0 || avahi_entry_group_commit(group) < 0)
            qCWarning(lcPosSim).noquote() << "DNS-SD: cannot publish the service:" << avahi_strerror(ret);
    }

    // Avahi derives the next name, for example "POS simulator (branch-1)" becomes "POS simulator
    // (branch-1) #2". The new name is kept across reconnects until publish() sets another. Avahi
    // allocates the string, so it is copied and then released with avahi_free().
    void renameAfterCollision()
    {
        char *next = avahi_alternative_service_name(name.constData());
        name = QByteArray(next);
        avahi_free(next);
    }

    static void onGroup(AvahiEntryGroup *g, AvahiEntryGroupState state, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->registered = true;
            qCInfo(lcPosSim).noquote() << "DNS-SD: advertised" << self->name << SimDnsSd::kServiceType << "on port" << self->port;
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            self->registered = false;
            self->renameAfterCollision();
            avahi_entry_group_reset(g);
            self->createService(avahi_entry_group_get_client(g));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self->registered = false;
            qCWarning(lcPosSim).noquote() << "DNS-SD: registration failed:"
                                          << avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(g)));
            break;
        default:
            break;
        }
    }

    static void onClient(AvahiClient *c, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<Private *>(userdata);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self->reportedWaiting = false;
            self->createService(c);
            break;
        // The daemon is settling its own host name, so the service is withdrawn here; the next
        // RUNNING state finds the group empty and adds it again.
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            self->registered = false;
            if (self->group)
                avahi_entry_group_reset(self->group);
            break;
        // Reached because of the NO_FAIL flag. The client itself waits for the daemon, so no retry
        // timer is needed.
        case AVAHI_CLIENT_CONNECTING:
            if (!self->reportedWaiting)
                qCWarning(lcPosSim).noquote() << "DNS-SD not advertised: no Avahi daemon; will register when one appears";
            self->reportedWaiting = true;
            break;
        case AVAHI_CLIENT_FAILURE:
            self->registered = false;
            if (avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED) {
                // The daemon went away: start over and wait for it to come back.
                self->restartLater();
            } else {
                qCWarning(lcPosSim).noquote() << "DNS-SD not advertised:" << avahi_strerror(avahi_client_errno(c));
            }
            break;
        }
    }
};

SimDnsSd::SimDnsSd(Scheduler &scheduler) : d(std::make_unique<Private>())
{
    d->scheduler = &scheduler;
}

SimDnsSd::~SimDnsSd() = default;

// May be called again to change the details: the old client and any waiting retry are dropped
// first, so neither can act on the new values. An empty name becomes "POS simulator (branch-1)"
// for the branch "branch-1".
void SimDnsSd::publish(quint16 port, const QString &branchId, const QString &name)
{
    d->drop();
    d->retry.reset();
    d->reportedWaiting = false;
    d->port = port;
    d->name = (name.isEmpty() ? QStringLiteral("POS simulator (%1)").arg(branchId) : name).toUtf8();
    d->txt = "branchId=" + branchId.toUtf8();
    d->connectClient();
}

bool SimDnsSd::isRegistered() const
{
    return d->registered;
}
