/*
 * Builds URL path segments from raw values and detects dot segments in finished paths.
 */
#include "core/network/UrlPath.h"

#include <QUrl>

QString urlPathSegment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool urlPathHasDotSegment(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // Decoded before comparing, so "%2E%2e" is caught as ".." too.
        const QString decoded = QUrl::fromPercentEncoding(segment.toLatin1());
        if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            return true;
    }
    return false;
}
