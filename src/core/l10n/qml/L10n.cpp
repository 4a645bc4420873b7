/*
 * Gives QML the current language and its texts, following the LocaleNotifier of a container, or
 * the application-wide language when there is no holder. A change made through the holder comes
 * back as its localeChanged signal, which is passed on as languageChanged.
 */
#include "L10n.h"

#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/logging/Log.h"

#include <QQmlEngine>

L10n::L10n(AppContainer *container, QObject *parent)
    : QObject(parent), m_container(container),
      m_holder(this, container, localeProvider, [this](LocaleNotifier &holder) {
        connect(&holder, &LocaleNotifier::localeChanged, this, &L10n::languageChanged);
      }), m_texts(new L10nTexts(this))
{
    attachHolder();
    if (m_container)
        connect(m_container, &AppContainer::invalidated, this, [this] {
            // After an invalidation the link may lead to another holder, whose language no signal
            // has announced here, so the values before and after are compared.
            const QString before = language();
            attachHolder();
            if (language() != before)
                Q_EMIT languageChanged();
        });
}

L10n *L10n::create(QQmlEngine *engine, QJSEngine *)
{
    return new L10n(AppContainer::of(engine));
}

void L10n::attachHolder()
{
    m_holder.attach();
}

QString L10n::language() const
{
    return m_holder ? m_holder->locale() : LocaleNotifier::normalize(AppLocalizations::currentLocale());
}

void L10n::setLanguage(const QString &code)
{
    if (m_holder) {
        m_holder->setLocale(code);
        return;
    }
    // No container (a bare engine): only the process-wide language changes.
    const QString before = language();
    AppLocalizations::setCurrentLocale(LocaleNotifier::normalize(code));
    if (language() != before)
        Q_EMIT languageChanged();
}

QStringList L10n::supportedLocales() const
{
    return AppLocalizations::supportedLocales();
}
