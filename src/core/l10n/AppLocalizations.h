#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Placeholder fill-ins in the order they are applied: a value may itself hold a
// placeholder of a later entry, which is then filled in too.
using TrArgs = QList<std::pair<QString, QString>>;

// The built-in text table (uz, en, ru) and the one application-wide current
// language that every lookup reads. The table is a JSON resource compiled into
// the binary.
class AppLocalizations {
public:
    using Table = QHash<QString, QString>;

    // The language codes of the table in table order; the first is the fallback.
    static const QStringList &supportedLocales();

    // The text for key in the current language (the Uzbek table when there is
    // no current language or no table for it), placeholders filled from args.
    // A key missing from the table gives the key itself.
    static QString tr(const QString &key, const TrArgs &args = {});

    // The table of one language; empty for a code without table.
    static const Table &table(const QString &code);
    // Every key of the table, in the order of the resource.
    static const QStringList &keys();

    // Empty until the language holder sets it.
    static QString currentLocale();
    static void setCurrentLocale(const QString &code);

    // The placeholders ("{name}") a text holds, in order of appearance.
    static QStringList placeholdersOf(const QString &text);
};
