/*
 * Builds a JSON object text by hand, member by member, leaving the escaping of keys and the format
 * of values to QJsonDocument.
 */
#include "features/preferences/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QByteArray encodeValue(const QJsonValue &value)
{
    // QJsonDocument only encodes containers: wrap the value and drop the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For 0.8 the wrapped text is [0.8], and dropping one byte at each end leaves 0.8; this needs
    // the compact format.
    return wrapped.mid(1, wrapped.size() - 2);
}
} // namespace

QString orderedJsonText(const OrderedJsonMembers &members)
{
    QByteArray out("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(encodeValue(QJsonValue(members.at(i).first)));
        out.append(':');
        out.append(encodeValue(members.at(i).second));
    }
    out.append('}');
    return QString::fromUtf8(out);
}
