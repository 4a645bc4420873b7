/*
 * Reads typed values out of JSON and tells where a wrong one sat. A Reader wraps one object with
 * its context; its getters look up a key, treat null and absent alike, and convert the value or
 * call reject, which throws with the full path. Paths grow as contexts are copied, one key or
 * index at a time. Getters differ in strictness: some throw on a wrong type, while flag,
 * optionalText and date do not. The two helpers at the end pick texts out of an error body and
 * return nothing instead of throwing.
 */
#include "features/kds/data/KdsJson.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

// The base class is built first, so the message is put together from the arguments before they are
// moved into the members. An empty key reads "answer" in the message but stays empty in the
// member.
KdsTypeError::KdsTypeError(QString key, QString expected, QString found)
    : KdsException(QStringLiteral("KdsTypeError: %1: expected %2, found %3")
                       .arg(key.isEmpty() ? QStringLiteral("answer") : key, expected, found)),
      m_key(std::move(key)), m_expected(std::move(expected)), m_found(std::move(found))
{
}

KdsReadContext KdsReadContext::at(const QString &key) const
{
    // Works on a copy, so the parent's context can go on to serve the next key, and the copy
    // carries the same fallback time.
    KdsReadContext next = *this;
    next.path = keyPath(key);
    return next;
}

KdsReadContext KdsReadContext::at(qsizetype index) const
{
    KdsReadContext next = *this;
    // An index follows without a dot and a key with one: "orders", then 2, then "id" gives
    // "orders[2].id".
    next.path = path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    return next;
}

QString KdsReadContext::keyPath(const QString &key) const
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

namespace KdsJson {

namespace {

int truncateToInt(double value)
{
    // Truncation toward zero; out-of-range values are clamped rather than
    // overflowing.
    const double t = std::trunc(value);
    // The limits are compared as doubles, which hold both exactly, so the cast at the end sees
    // only values that fit. 3e9 gives 2147483647 and -2.7 gives -2.
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}

QString shorten(const QString &text)
{
    // Keeps a long text from filling the error message: 40 characters stay, followed by the
    // ellipsis.
    constexpr int kMax = 40;
    return text.size() > kMax ? text.left(kMax) + QStringLiteral("…") : text;
}

} // namespace

QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return QStringLiteral("a number ") + textForm(value);
    case QJsonValue::String: return QStringLiteral("a text \"") + shorten(value.toString()) + QLatin1Char('"');
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    }
    return QStringLiteral("an unknown value");
}

// Any JSON value as text, without failing: null and absent give an empty text, 12 gives "12", and
// arrays and objects give their compact JSON.
QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return value.toVariant().toString();
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

std::optional<QDateTime> parseDate(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 7 the time and its fraction, 8 the Z, and 9 to 11 the
    // offset's sign, hours and minutes. Time and zone are optional, and a zone can't follow a bare
    // date. The code below goes by these numbers, so a group added to the pattern shifts them.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?\s*(?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits only; a day such as 2024-02-30 is turned down here.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // A date without a time keeps these zeros and means midnight. A fraction is filled up to three
    // digits before it is read, so ".5" gives 500 ms and not 5, and ".123456" gives 123.
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (m.hasCaptured(4)) {
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        // Fractions finer than a millisecond are cut off: QDateTime holds milliseconds.
        if (m.hasCaptured(7))
            msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    }
    // Turns down times the pattern lets through, such as 25:00 or a second of 60.
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    // Times with a zone are converted to local time, so results from all branches are in local
    // time.
    if (m.hasCaptured(8))
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    if (m.hasCaptured(9)) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: -03:30 gives -(10800 + 1800) = -12600
        // seconds. The minutes may be left out, as in +05.
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60)).toLocalTime();
    }
    // Without a zone the text is taken as this device's wall-clock time, so the same text means
    // different moments in different time zones.
    QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt; // a wall-clock time skipped by a daylight-saving change
    return local;
}

QJsonObject requireObject(const QJsonValue &value, const KdsReadContext &ctx, const QString &what)
{
    // The name passed in serves only at the root, where there is no path to show yet.
    if (!value.isObject())
        throw KdsTypeError(ctx.path.isEmpty() ? what : ctx.path, QStringLiteral("an object"), describe(value));
    return value.toObject();
}

QJsonArray requireArray(const QJsonValue &value, const KdsReadContext &ctx, bool nullIsEmpty)
{
    // With nullIsEmpty set, a missing list reads as an empty one, and the error text below names
    // null as allowed.
    if (nullIsEmpty && (value.isNull() || value.isUndefined()))
        return {};
    if (!value.isArray())
        throw KdsTypeError(ctx.path.isEmpty() ? QStringLiteral("answer") : ctx.path, nullIsEmpty ? QStringLiteral("an array or null") : QStringLiteral("an array"),
                           describe(value));
    return value.toArray();
}

// Throws unless the value is an object, so the getters of a constructed Reader need no such check.
Reader::Reader(const QJsonValue &value, const KdsReadContext &ctx, const QString &what)
    : m_object(requireObject(value, ctx, what)), m_ctx(ctx)
{
}

void Reader::reject(const QString &key, const QString &expected) const
{
    // Always throws, which is why the getters can convert the value right after calling it without
    // an else.
    throw KdsTypeError(m_ctx.keyPath(key), expected, describe(value(key)));
}

bool Reader::isNullOrAbsent(const QString &key) const
{
    const QJsonValue v = value(key);
    return v.isNull() || v.isUndefined();
}

QString Reader::requiredText(const QString &key) const
{
    const QJsonValue v = value(key);
    // An empty text passes; null and absent don't.
    if (!v.isString())
        reject(key, QStringLiteral("a text"));
    return v.toString();
}

QString Reader::textOr(const QString &key, const QString &fallback) const
{
    // The fallback replaces null and absent only. An empty text that was sent stays empty.
    return nullableText(key).value_or(fallback);
}

std::optional<QString> Reader::nullableText(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // The strict reading: a number throws here, where optionalText would turn it into text, and an
    // empty text is returned as it is.
    if (!v.isString())
        reject(key, QStringLiteral("a text or null"));
    return v.toString();
}

std::optional<QString> Reader::optionalText(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    QString text = textForm(v);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

int Reader::wholeOr(const QString &key, int fallback) const
{
    return optionalWhole(key).value_or(fallback);
}

std::optional<int> Reader::optionalWhole(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        reject(key, QStringLiteral("a number or null"));
    // Fractions are accepted and cut, so 2.9 reads as 2 instead of being rejected.
    return truncateToInt(v.toDouble());
}

double Reader::realOr(const QString &key, double fallback) const
{
    return optionalReal(key).value_or(fallback);
}

std::optional<double> Reader::optionalReal(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isDouble())
        reject(key, QStringLiteral("a number or null"));
    return v.toDouble();
}

bool Reader::flag(const QString &key) const
{
    const QJsonValue v = value(key);
    // Never throws: a wrong type is simply false. Use strictBool where a wrong type should fail
    // the read.
    return v.isBool() && v.toBool();
}

bool Reader::strictBool(const QString &key, bool fallback) const
{
    const QJsonValue v = value(key);
    if (v.isNull() || v.isUndefined())
        return fallback;
    if (!v.isBool())
        reject(key, QStringLiteral("true, false or null"));
    return v.toBool();
}

std::optional<QDateTime> Reader::date(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // Never throws, so a caller can't tell an unreadable date from a missing one. A number such as
    // 1700000000 doesn't fit the pattern and gives nothing.
    return parseDate(textForm(v));
}

QStringList Reader::texts(const QString &key) const
{
    const QJsonArray array = requireArray(value(key), m_ctx.at(key), true);
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        // A null in a list of ids names nothing; it is skipped rather than
        // becoming the id "null".
        if (element.isNull())
            continue;
        // Elements are not held to one type: [3, "a"] gives "3" and "a". The value as a whole must
        // still be an array or null.
        out.append(textForm(element));
    }
    return out;
}

std::optional<QString> Reader::trimmedText(const QString &key) const
{
    const auto text = nullableText(key);
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> Reader::photo(const QString &key) const
{
    const auto text = trimmedText(key);
    // The prefix is looked for after trimming and in any letter case, so "  DATA:image" is left
    // out too.
    if (!text || text->startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    return text;
}

std::optional<QJsonObject> Reader::nullableObject(const QString &key) const
{
    const QJsonValue v = value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isObject())
        reject(key, QStringLiteral("an object or null"));
    return v.toObject();
}

QList<QJsonObject> Reader::objects(const QString &key) const
{
    return records<QJsonObject>(key, [](const QJsonValue &v, const KdsReadContext &) { return v.toObject(); });
}

} // namespace KdsJson

namespace KdsJson {

std::optional<QString> serverMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    // The first key that is present and not null decides. {"detail": null, "message": "x"} gives
    // "x", but a detail that isn't a text ends the search with nothing, even when a message
    // follows.
    for (const auto *key : {"detail", "message", "error"}) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            continue;
        if (v.isString())
            return v.toString();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> serverCode(const QJsonValue &body, bool nonEmpty)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonValue v = body.toObject().value(QLatin1String("code"));
    // A code counts only as a text, so a number gives nothing. With nonEmpty set, an empty text
    // counts as no code as well.
    if (!v.isString() || (nonEmpty && v.toString().isEmpty()))
        return std::nullopt;
    return v.toString();
}

} // namespace KdsJson
