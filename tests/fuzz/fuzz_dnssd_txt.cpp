// One DNS-SD advertisement as the display receives it, TXT record included,
// turned into the server the setup screen offers and connects to. The input
// is laid out as
//   [name length][name]                      length 255: no name
//   [port, 2 bytes big-endian]
//   [address count][per address: a family byte (even: 4 bytes IPv4,
//                   odd: 16 bytes IPv6) and the address]
//   [TXT record in wire form: length-prefixed strings, read by Avahi]
// and a part cut off by the input's end stays absent.

#include "FuzzSupport.h"

#include "features/setup/data/AvahiDnsSdBrowser.h"
#include "features/setup/data/ServerAddress.h"
#include "features/setup/data/ServerDiscovery.h"

#include <avahi-common/strlst.h>

#include <algorithm>
#include <cstdlib>

namespace {

class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool has(size_t count) const { return m_size - m_pos >= count; }
    uint8_t byte() { return m_data[m_pos++]; }
    QByteArray take(size_t count)
    {
        const QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(count));
        m_pos += count;
        return out;
    }
    QByteArray rest() { return take(m_size - m_pos); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

DnsSdService serviceFrom(Input &in)
{
    DnsSdService service;
    if (!in.has(1))
        return service;
    const uint8_t nameLength = in.byte();
    if (nameLength != 255) {
        if (!in.has(nameLength))
            return service;
        service.name = QString::fromUtf8(in.take(nameLength));
    }
    if (!in.has(2))
        return service;
    const int high = in.byte();
    service.port = high << 8 | in.byte();
    if (!in.has(1))
        return service;
    QList<QHostAddress> addresses;
    for (int count = in.byte(); count > 0; --count) {
        if (!in.has(1))
            break;
        const bool v6 = in.byte() & 1;
        if (!in.has(v6 ? 16 : 4))
            break;
        const QByteArray raw = in.take(v6 ? 16 : 4);
        const auto *bytes = reinterpret_cast<const quint8 *>(raw.constData());
        addresses.append(v6 ? QHostAddress(bytes)
                            : QHostAddress(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16
                                           | quint32(bytes[2]) << 8 | bytes[3]));
    }
    service.addresses = addresses;
    const QByteArray txt = in.rest();
    if (txt.isEmpty())
        return service;
    AvahiStringList *list = nullptr;
    if (avahi_string_list_parse(txt.constData(), size_t(txt.size()), &list) >= 0) {
        service.txt = AvahiDnsSdBrowser::readTxt(list);
        avahi_string_list_free(list);
    }
    return service;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const DnsSdService service = serviceFrom(in);
    const std::optional<QHostAddress> chosen = ServerDiscovery::chooseBestAddress(service.addresses);
    const std::optional<DiscoveredServer> server = ServerDiscovery::toDiscoveredServer(service);
    // The browse asks for IPv4 addresses only; others are read but never
    // turned into an address the display connects to.
    if (!server || chosen->protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    // A found server is connected to without a tap: its address must pass
    // the setup screen's rule and give a URL with a host, for the health
    // check and for every request after it.
    if (!ServerAddress::hasAcceptedScheme(server->baseUrl))
        std::abort();
    if (!ServerAddress::requestUrl(ServerAddress::healthUrl(server->baseUrl)))
        std::abort();
    if (!ApiClient::requestUrl(server->baseUrl, QStringLiteral("/api/v1/kds/orders"), {}))
        std::abort();
    // The branch id is stored and sent as a header on every request: no
    // line break or other control character may reach it.
    if (server->branchId && std::any_of(server->branchId->cbegin(), server->branchId->cend(),
                                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        std::abort();
    return 0;
}
