#include "core/network/UrlPath.h"

#include <QUrl>

QString urlPathSegment(const QString &value)
{
    // Dots are unreserved, so they are left alone by default; "." and ".."
    // would then be path navigation.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(), QByteArrayLiteral(".")));
}
