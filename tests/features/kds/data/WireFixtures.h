#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <ctime>

namespace WireFixtures {

// Decodes a JSON text written in a test; a broken fixture is a test bug.
inline QJsonValue json(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    Q_ASSERT_X(error.error == QJsonParseError::NoError, "WireFixtures::json", text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// A fixed zone without daylight saving (UTC+5), so local times are predictable.
inline void useFixedLocalZone()
{
    qputenv("TZ", "Asia/Tashkent");
    tzset();
}

} // namespace WireFixtures
