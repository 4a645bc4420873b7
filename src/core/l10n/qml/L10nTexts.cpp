/*
 * Turns the members of a JavaScript object into fill-ins for AppLocalizations::tr; args that is no
 * object gives none.
 */
#include "L10nTexts.h"

#include "core/l10n/AppLocalizations.h"

#include <QJSValueIterator>

QString L10nTexts::tr(const QString &key, const QJSValue &args) const
{
    TrArgs fillIns;
    if (args.isObject()) {
        QJSValueIterator it(args);
        while (it.hasNext()) {
            it.next();
            fillIns.append({it.name(), it.value().toString()});
        }
    }
    return AppLocalizations::tr(key, fillIns);
}
