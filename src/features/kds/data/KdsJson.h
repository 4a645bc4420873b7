#pragma once

#include "core/async/Futures.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A server answer whose shape is wrong. One error stops the whole answer: it
// names where in the answer it happened, what was expected and what was there.
class KdsTypeError : public KdsException {
public:
    KdsTypeError(QString key, QString expected, QString found);
    KDS_EXCEPTION(KdsTypeError)

    // Where in the answer, e.g. orders[2].items[0].tableNumber.
    const QString &key() const { return m_key; }
    const QString &expected() const { return m_expected; }
    const QString &found() const { return m_found; }

private:
    QString m_key;
    QString m_expected;
    QString m_found;
};

// What every reader needs besides the value: the clock for "now" defaults and
// the position inside the answer for error texts.
struct KdsReadContext {
    QDateTime now = QDateTime::currentDateTime();
    QString path;

    KdsReadContext at(const QString &key) const;
    KdsReadContext at(qsizetype index) const;
    QString keyPath(const QString &key) const;
};

namespace KdsJson {

// Short description of a JSON value for error texts: a text "5", a number 12, ...
QString describe(const QJsonValue &value);
// The text form of any value: numbers in decimal, booleans "true"/"false",
// containers as compact JSON.
QString textForm(const QJsonValue &value);
// ISO-8601 in the forms the server uses, converted to local time; none when
// the text does not parse.
std::optional<QDateTime> parseDate(const QString &text);

// The value must be a JSON object.
QJsonObject requireObject(const QJsonValue &value, const KdsReadContext &ctx, const QString &what = QString());
// The value must be a JSON array; null reads as empty when nullIsEmpty.
QJsonArray requireArray(const QJsonValue &value, const KdsReadContext &ctx, bool nullIsEmpty);

// A JSON object with the reading rules, each naming the key on failure.
class Reader {
public:
    Reader(const QJsonValue &value, const KdsReadContext &ctx, const QString &what = QString());

    const QJsonObject &object() const { return m_object; }
    const KdsReadContext &context() const { return m_ctx; }
    QJsonValue value(const QString &key) const { return m_object.value(key); }
    bool isNullOrAbsent(const QString &key) const;

    QString requiredText(const QString &key) const;
    QString textOr(const QString &key, const QString &fallback) const;
    // A JSON string, or none when null/absent; other types reject.
    std::optional<QString> nullableText(const QString &key) const;
    std::optional<QString> optionalText(const QString &key) const;
    int wholeOr(const QString &key, int fallback) const;
    std::optional<int> optionalWhole(const QString &key) const;
    double realOr(const QString &key, double fallback) const;
    std::optional<double> optionalReal(const QString &key) const;
    bool flag(const QString &key) const;
    // A JSON boolean or null/absent (false); other types reject.
    bool strictBool(const QString &key, bool fallback) const;
    std::optional<QDateTime> date(const QString &key) const;
    QStringList texts(const QString &key) const;
    std::optional<QString> trimmedText(const QString &key) const;
    std::optional<QString> photo(const QString &key) const;
    // A JSON object or none when null/absent; other types reject.
    std::optional<QJsonObject> nullableObject(const QString &key) const;
    QList<QJsonObject> objects(const QString &key) const;

    template <typename R, typename Read>
    QList<R> records(const QString &key, Read read) const
    {
        const QJsonArray array = requireArray(value(key), m_ctx.at(key), true);
        QList<R> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const KdsReadContext elementCtx = m_ctx.at(key).at(i);
            if (!array.at(i).isObject())
                throw KdsTypeError(elementCtx.path, QStringLiteral("an object"), describe(array.at(i)));
            out.append(read(array.at(i), elementCtx));
        }
        return out;
    }

    [[noreturn]] void reject(const QString &key, const QString &expected) const;

private:
    QJsonObject m_object;
    KdsReadContext m_ctx;
};

} // namespace KdsJson

namespace KdsJson {

// The server's own message in an error body: "detail", else "message", else
// "error" (the first that is neither absent nor null), kept only when it is a
// text. A non-text "detail" therefore hides the others.
std::optional<QString> serverMessage(const QJsonValue &body);
// The body's "code" when it is a text (and, when nonEmpty, not empty).
std::optional<QString> serverCode(const QJsonValue &body, bool nonEmpty);

} // namespace KdsJson
