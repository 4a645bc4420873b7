// One text message on the live channel. Qt hands the channel each frame as
// text decoded from UTF-8; the reader must ignore anything that is not a
// JSON object with a text "type", and say why when it does not decode.

#include "FuzzSupport.h"

#include "core/network/WsClient.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const KdsWsMessage message = WsClient::readMessage(QString::fromUtf8(Fuzz::bytes(data, size)));
    switch (message.kind) {
    case KdsWsMessage::Kind::ignored:
        break;
    case KdsWsMessage::Kind::pong:
        if (message.type != QLatin1String("pong"))
            std::abort();
        break;
    case KdsWsMessage::Kind::event:
        // Only a decoded message becomes an event, and never a pong.
        if (!message.decodeError.isEmpty() || message.type == QLatin1String("pong"))
            std::abort();
        (void)message.type.startsWith(QLatin1String("order."));
        break;
    }
    return 0;
}
