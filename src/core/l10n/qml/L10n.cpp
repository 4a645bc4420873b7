#include "L10n.h"

#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/logging/Log.h"

#include <QQmlEngine>

L10n::L10n(AppContainer *container, QObject *parent)
    : QObject(parent), m_container(container), m_texts(new L10nTexts(this))
{
    attachHolder();
    if (m_container)
        connect(m_container, &AppContainer::invalidated, this, [this] {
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
    if (!m_container)
        return;
    std::shared_ptr<LocaleNotifier> holder;
    try {
        holder = m_container->read(localeProvider);
    } catch (const KdsException &error) {
        qCWarning(lcApp).noquote() << "language holder unavailable:" << error.message();
        return;
    }
    if (holder == m_holder)
        return;
    if (m_holder)
        disconnect(m_holder.get(), nullptr, this, nullptr);
    m_holder = std::move(holder);
    connect(m_holder.get(), &LocaleNotifier::localeChanged, this, &L10n::languageChanged);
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
