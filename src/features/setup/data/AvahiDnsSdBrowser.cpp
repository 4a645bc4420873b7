/*
 * Browses for DNS-SD services through the Avahi daemon and keeps a live list of what it finds.
 * startDiscovery() first checks that Qt's event loop dispatches GLib sources, then open() creates
 * the poll adapter, client and browser, and Avahi calls back from that loop. onBrowse() adds and
 * drops instances and opens their resolvers, onResolve() fills in port, address and TXT data, and
 * services() builds a snapshot from both. The state has no lock, so services() and close() belong
 * on the thread that runs the callbacks.
 */
#include "features/setup/data/AvahiDnsSdBrowser.h"

#include "core/logging/Log.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-glib/glib-watch.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <tuple>

namespace {

QString avahiError(int error)
{
    return QString::fromUtf8(avahi_strerror(error));
}

// Any becomes AVAHI_PROTO_UNSPEC, which leaves the choice of address family to Avahi.
AvahiProtocol toAvahi(DnsSdAddressFamily family)
{
    switch (family) {
    case DnsSdAddressFamily::IPv4:
        return AVAHI_PROTO_INET;
    case DnsSdAddressFamily::IPv6:
        return AVAHI_PROTO_INET6;
    case DnsSdAddressFamily::Any:
        break;
    }
    return AVAHI_PROTO_UNSPEC;
}

// One browse: a daemon connection, its browser and one resolver per
// instance and interface. Everything is freed by close() or the destructor.
class AvahiDiscovery final : public DnsSdDiscovery {
public:
    AvahiDiscovery(QString serviceType, DnsSdBrowseOptions options)
        : m_type(std::move(serviceType)), m_options(options)
    {
    }
    // close() clears what it frees, so destroying a discovery that was already stopped frees
    // nothing twice.
    ~AvahiDiscovery() override { close(); }

    // Empty when browsing runs; the reason otherwise.
    QString open()
    {
        // A null context selects GLib's default one. When a later step fails, the objects made so
        // far stay in their fields for the destructor to free.
        m_poll = avahi_glib_poll_new(nullptr, G_PRIORITY_DEFAULT);
        if (!m_poll)
            return QStringLiteral("cannot create the GLib poll adapter");
        int error = 0;
        // No AVAHI_CLIENT_NO_FAIL: without a daemon this fails at once
        // instead of waiting for one to appear.
        m_client = avahi_client_new(avahi_glib_poll_get(m_poll), AvahiClientFlags(0), &AvahiDiscovery::onClientState,
                                    this, &error);
        if (!m_client)
            return avahiError(error);
        const QByteArray type = m_type.toUtf8();
        // Browsing covers all interfaces and both protocols, so one instance can be reported
        // several times: over IPv4 and IPv6 on one interface it becomes one Instance with two
        // Sources. The object itself is the callback argument and must outlive the browser.
        m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.constData(), nullptr,
                                              AvahiLookupFlags(0), &AvahiDiscovery::onBrowse, this);
        if (!m_browser)
            return avahiError(avahi_client_errno(m_client));
        return {};
    }

    // The order matters. avahi_client_free() also frees the resolvers and browsers still attached
    // to the client, so freeing those afterwards would touch dead memory. The poll adapter goes
    // last because the client uses it.
    void close()
    {
        for (const Instance &instance : std::as_const(m_instances)) {
            for (const Source &source : instance.sources) {
                if (source.resolver)
                    avahi_service_resolver_free(source.resolver);
            }
        }
        m_instances.clear();
        if (m_browser) {
            avahi_service_browser_free(m_browser);
            m_browser = nullptr;
        }
        if (m_client) {
            avahi_client_free(m_client);
            m_client = nullptr;
        }
        if (m_poll) {
            avahi_glib_poll_free(m_poll);
            m_poll = nullptr;
        }
    }

    // Gives one entry per instance, merged from its resolved sources. Two interfaces that resolve
    // to port 8080 and the same address yield one entry with one address. An instance with nothing
    // resolved yet is still listed, by name only.
    QList<DnsSdService> services() const override
    {
        QList<DnsSdService> list;
        list.reserve(m_instances.size());
        for (const Instance &instance : m_instances) {
            DnsSdService service;
            service.name = instance.name;
            for (const Source &source : instance.sources) {
                if (!source.resolved)
                    continue;
                // The first resolution sets port and TXT; other interfaces
                // only add their addresses.
                if (!service.port) {
                    service.port = source.port;
                    service.txt = source.txt;
                    service.addresses = QList<QHostAddress>();
                }
                if (!service.addresses->contains(source.address))
                    service.addresses->append(source.address);
            }
            list.append(service);
        }
        return list;
    }

private:
    // One sighting of an instance. Interface and protocol together identify it within the
    // instance. The resolver is owned here and must be freed before the entry is dropped; it is
    // null when resolving is off or could not start.
    struct Source {
        AvahiIfIndex interface = AVAHI_IF_UNSPEC;
        AvahiProtocol protocol = AVAHI_PROTO_UNSPEC;
        AvahiServiceResolver *resolver = nullptr;
        bool resolved = false;
        int port = 0;
        QHostAddress address;
        QMap<QString, std::optional<QByteArray>> txt;
    };
    // Name and domain together are the identity. An instance stays in the list only while it has
    // at least one source.
    struct Instance {
        QString name;
        QString domain;
        QList<Source> sources;
    };

    // The result points into m_instances, so it must not be kept across a change of that list.
    Instance *findInstance(const QString &name, const QString &domain)
    {
        for (Instance &instance : m_instances) {
            if (instance.name == name && instance.domain == domain)
                return &instance;
        }
        return nullptr;
    }

    // Takes the client from the argument, not from m_client: Avahi can call this from inside
    // avahi_client_new(), before the field is set.
    static void onClientState(AvahiClient *client, AvahiClientState state, void *)
    {
        if (state == AVAHI_CLIENT_FAILURE)
            qCWarning(lcDiscovery).noquote() << "Avahi connection lost:" << avahiError(avahi_client_errno(client));
    }

    static void onBrowse(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                         const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *userdata)
    {
        auto *self = static_cast<AvahiDiscovery *>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW:
            self->add(interface, protocol, name, type, domain);
            break;
        case AVAHI_BROWSER_REMOVE:
            self->remove(interface, protocol, QString::fromUtf8(name), QString::fromUtf8(domain));
            break;
        case AVAHI_BROWSER_FAILURE:
            qCWarning(lcDiscovery).noquote()
                << "mDNS browsing failed:" << avahiError(avahi_client_errno(self->m_client));
            break;
        // These events mark a pause in the reports, not the end of browsing. The list is read on
        // demand, so there is nothing to do.
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    }

    void add(AvahiIfIndex interface, AvahiProtocol protocol, const char *name, const char *type, const char *domain)
    {
        const QString instanceName = QString::fromUtf8(name);
        const QString instanceDomain = QString::fromUtf8(domain);
        qCDebug(lcDiscovery).noquote() << "Found instance" << instanceName << "on interface" << interface;
        Instance *instance = findInstance(instanceName, instanceDomain);
        if (!instance) {
            m_instances.append(Instance{instanceName, instanceDomain, {}});
            // Taken after the append, which may move the list's elements.
            instance = &m_instances.last();
        }
        // A repeated report of the same pair is ignored. A second entry would open another
        // resolver, and remove() would later clear only one of the two.
        for (const Source &source : std::as_const(instance->sources)) {
            if (source.interface == interface && source.protocol == protocol)
                return;
        }
        Source source;
        source.interface = interface;
        source.protocol = protocol;
        if (m_options.autoResolve) {
            // Kept open: Avahi then reports every later change of the data.
            source.resolver = avahi_service_resolver_new(m_client, interface, protocol, name, type, domain,
                                                         toAvahi(m_options.addressFamily), AvahiLookupFlags(0),
                                                         &AvahiDiscovery::onResolve, this);
            if (!source.resolver)
                qCDebug(lcDiscovery).noquote()
                    << "Cannot resolve" << instanceName << ":" << avahiError(avahi_client_errno(m_client));
        }
        // Stored even without a resolver, so the instance is listed and remove() can match it
        // later. onResolve() relies on this entry to find where its data belongs.
        instance->sources.append(source);
    }

    // Takes back one sighting. An instance seen on two interfaces stays when one of them goes, and
    // leaves the list with its last source.
    void remove(AvahiIfIndex interface, AvahiProtocol protocol, const QString &name, const QString &domain)
    {
        for (qsizetype i = 0; i < m_instances.size(); ++i) {
            Instance &instance = m_instances[i];
            if (instance.name != name || instance.domain != domain)
                continue;
            for (qsizetype j = 0; j < instance.sources.size(); ++j) {
                if (instance.sources[j].interface == interface && instance.sources[j].protocol == protocol) {
                    // Freed before the entry goes, since the entry holds the pointer to it.
                    if (instance.sources[j].resolver)
                        avahi_service_resolver_free(instance.sources[j].resolver);
                    instance.sources.removeAt(j);
                    break;
                }
            }
            // The reference and the index are stale after this removal, so the function returns
            // without using them again.
            if (instance.sources.isEmpty())
                m_instances.removeAt(i);
            return;
        }
    }

    static void onResolve(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                          const char *name, const char *, const char *, const char *, const AvahiAddress *address,
                          uint16_t port, AvahiStringList *txt, AvahiLookupResultFlags, void *userdata)
    {
        auto *self = static_cast<AvahiDiscovery *>(userdata);
        // Events are matched by resolver pointer, because the same name can be resolving on
        // several interfaces at once.
        Source *source = self->findSource(resolver);
        if (!source)
            return;
        if (event != AVAHI_RESOLVER_FOUND) {
            // A timeout is not final: the resolver stays and may still
            // report the instance later.
            qCDebug(lcDiscovery).noquote() << "Resolving" << QString::fromUtf8(name) << "failed:"
                                           << avahiError(avahi_client_errno(self->m_client));
            return;
        }
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        // The address passes through its text form, which QHostAddress can parse whichever family
        // it is. If parsing fails, the source keeps what it had before.
        avahi_address_snprint(text, sizeof text, address);
        QHostAddress parsed(QString::fromLatin1(text));
        if (parsed.isNull())
            return;
        // Later reports from the same resolver overwrite all of these values, so services() shows
        // the latest data. readTxt() copies the bytes, because the list belongs to Avahi and is
        // not ours after the callback.
        source->resolved = true;
        source->port = port;
        source->address = parsed;
        source->txt = AvahiDnsSdBrowser::readTxt(txt);
    }

    Source *findSource(AvahiServiceResolver *resolver)
    {
        for (Instance &instance : m_instances) {
            for (Source &source : instance.sources) {
                if (source.resolver == resolver)
                    return &source;
            }
        }
        return nullptr;
    }

    QString m_type;
    DnsSdBrowseOptions m_options;
    AvahiGLibPoll *m_poll = nullptr;
    AvahiClient *m_client = nullptr;
    AvahiServiceBrowser *m_browser = nullptr;
    QList<Instance> m_instances;
};

// The dispatcher is recognised by class name because its class is not public Qt API; inherits()
// accepts subclasses as well. A thread without a dispatcher gives false.
bool eventLoopRunsGLib()
{
    const auto *dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

QFuture<std::shared_ptr<DnsSdDiscovery>> AvahiDnsSdBrowser::startDiscovery(const QString &serviceType,
                                                                          DnsSdBrowseOptions options)
{
    // Avahi's callbacks reach us only through GLib sources on the default
    // context, which Qt dispatches unless it was built or started without GLib.
    if (!eventLoopRunsGLib())
        return failedFuture<std::shared_ptr<DnsSdDiscovery>>(
            DnsSdFailure(QStringLiteral("the event loop does not dispatch GLib sources")));
    auto discovery = std::make_shared<AvahiDiscovery>(serviceType, options);
    // On failure the shared pointer is released on return, and the destructor frees whatever
    // open() had created.
    const QString error = discovery->open();
    if (!error.isEmpty())
        return failedFuture<std::shared_ptr<DnsSdDiscovery>>(DnsSdFailure(error));
    return readyFuture(std::shared_ptr<DnsSdDiscovery>(std::move(discovery)));
}

QFuture<void> AvahiDnsSdBrowser::stopDiscovery(const std::shared_ptr<DnsSdDiscovery> &discovery)
{
    // The cast gives null both for an empty pointer and for another kind of discovery, so both get
    // the failed future. After a stop the object stays usable, with an empty services().
    auto *avahi = dynamic_cast<AvahiDiscovery *>(discovery.get());
    if (!avahi)
        return failedFuture<void>(DnsSdFailure(QStringLiteral("not a browse of this browser")));
    avahi->close();
    return readyFuture();
}

// Turns the TXT strings into a map in which the first use of a key wins, which is why the order
// matters. The entries "a=1", "b", "a=2" give a the value 1 and b no value.
QMap<QString, std::optional<QByteArray>> AvahiDnsSdBrowser::readTxt(AvahiStringList *list)
{
    // Avahi keeps the list in reverse; walk it into wire order.
    QList<QByteArray> entries;
    for (AvahiStringList *item = list; item; item = avahi_string_list_get_next(item))
        entries.prepend(QByteArray(reinterpret_cast<const char *>(avahi_string_list_get_text(item)),
                                   qsizetype(avahi_string_list_get_size(item))));
    QMap<QString, std::optional<QByteArray>> txt;
    for (const QByteArray &entry : std::as_const(entries)) {
        // Only the first equals sign splits, so "path=x=y" has the value "x=y". An entry "c=" has
        // an empty value, which is distinct from "c" with none.
        const qsizetype eq = entry.indexOf('=');
        const QString key = QString::fromUtf8(eq < 0 ? entry : entry.left(eq));
        // An entry that starts with an equals sign has no key and is dropped.
        if (key.isEmpty() || txt.contains(key))
            continue;
        txt.insert(key, eq < 0 ? std::nullopt : std::optional<QByteArray>(entry.mid(eq + 1)));
    }
    return txt;
}
