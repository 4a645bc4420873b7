/*
 * Loads the text table from the built-in JSON resource on first use and looks up texts by language
 * and key. The table is not changed after loading, so lookups read it without a lock; only the
 * current language code is guarded by a mutex. A failed load leaves the table empty for the life
 * of the process, and texts then appear as their keys.
 */
#include "core/l10n/AppLocalizations.h"

#include "core/logging/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

// Kept outside the namespaces because Q_INIT_RESOURCE declares a function that must be found in
// the global one.
static void initTextsResource()
{
    // The resource lives in a static library: without this reference the linker
    // would drop it.
    Q_INIT_RESOURCE(texts);
}

namespace {

struct TextTable {
    QHash<QString, AppLocalizations::Table> languages;
    QStringList keys;
};

// QJsonObject sorts its members, so the key order of the file is read from the
// text itself: the first language's members in order of appearance.
QStringList keysInFileOrder(const QByteArray &raw, const AppLocalizations::Table &first)
{
    QStringList ordered;
    // Matches a member that begins its line and has a string value: "ok": "OK" yields ok, while
    // "en": { yields nothing. A second member on the same line is not found.
    static const QRegularExpression member(QStringLiteral("^\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*:\\s*\""),
                                           QRegularExpression::MultilineOption);
    auto it = member.globalMatch(QString::fromUtf8(raw));
    while (it.hasNext()) {
        const QString key = it.next().captured(1);
        // Other languages repeat the same keys, so only the first sighting counts. The search ends
        // once each key of the first language is placed.
        if (first.contains(key) && !ordered.contains(key))
            ordered.append(key);
        if (ordered.size() == first.size())
            break;
    }
    return ordered;
}

TextTable loadTable()
{
    initTextsResource();
    TextTable table;
    QFile file(QStringLiteral(":/kds/l10n/texts.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcApp) << "text table resource missing";
        return table;
    }
    const QByteArray raw = file.readAll();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    if (!doc.isObject()) {
        qCCritical(lcApp).noquote() << "text table unreadable:" << error.errorString();
        return table;
    }
    const QJsonObject root = doc.object();
    for (const QString &code : AppLocalizations::supportedLocales()) {
        const QJsonObject texts = root.value(code).toObject();
        AppLocalizations::Table entries;
        entries.reserve(texts.size());
        for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
            entries.insert(it.key(), it.value().toString());
        // A language absent from the file still gets an empty entry, so tr finds the language and
        // shows keys instead of falling back to the first one.
        table.languages.insert(code, entries);
    }
    table.keys = keysInFileOrder(raw, table.languages.value(AppLocalizations::supportedLocales().constFirst()));
    return table;
}

const TextTable &textTable()
{
    // Initialised once even when several threads ask at the same time.
    static const TextTable table = loadTable();
    return table;
}

// Written by the language holder on the UI thread; read by tr from anywhere.
QMutex currentMutex;
// Empty until set, which tr handles like an unsupported code.
QString currentCode;

} // namespace

const QStringList &AppLocalizations::supportedLocales()
{
    static const QStringList codes{QStringLiteral("uz"), QStringLiteral("en"), QStringLiteral("ru")};
    return codes;
}

const AppLocalizations::Table &AppLocalizations::table(const QString &code)
{
    // Static because a reference to it is returned for an unknown code.
    static const Table none;
    const auto &languages = textTable().languages;
    const auto it = languages.constFind(code);
    return it == languages.constEnd() ? none : *it;
}

const QStringList &AppLocalizations::keys()
{
    return textTable().keys;
}

QString AppLocalizations::currentLocale()
{
    QMutexLocker lock(&currentMutex);
    return currentCode;
}

void AppLocalizations::setCurrentLocale(const QString &code)
{
    QMutexLocker lock(&currentMutex);
    currentCode = code;
}

QString AppLocalizations::tr(const QString &key, const TrArgs &args)
{
    const auto &languages = textTable().languages;
    // Works on a copy of the code, so the lock is already released during the lookup.
    auto it = languages.constFind(currentLocale());
    if (it == languages.constEnd())
        it = languages.constFind(supportedLocales().constFirst());
    QString text = it == languages.constEnd() ? key : it->value(key, key);
    // With n given as 5, "Table {n}" becomes "Table 5". A placeholder without an argument stays in
    // the text, and a value that itself contains a placeholder is filled by a later argument of
    // that name.
    for (const auto &[name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

QStringList AppLocalizations::placeholdersOf(const QString &text)
{
    // "{n} of {total}" gives n and total; a name used twice is listed twice.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    QStringList names;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
        names.append(it.next().captured(1));
    return names;
}
