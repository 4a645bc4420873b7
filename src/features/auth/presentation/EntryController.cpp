/*
 * Gives an entry screen its container and runs its first step once, through the one path of bind,
 * whether a test calls attach or QML finishes the component.
 */
#include "EntryController.h"

#include "core/async/Futures.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/providers/AppContainer.h"

#include <QQmlEngine>
#include <QTimer>

EntryMessage EntryMessage::unexpected(const QString &error)
{
    return text(QStringLiteral("entry_err_unexpected"), {{QStringLiteral("error"), error}});
}

QString entryErrorText(std::exception_ptr error)
{
    return exceptionMessage(error);
}

EntryController::EntryController(QObject *parent) : QObject(parent) {}

void EntryController::attach(AppContainer *container)
{
    bind(container);
}

void EntryController::componentComplete()
{
    if (!m_container)
        bind(AppContainer::of(qmlEngine(this)));
}

void EntryController::bind(AppContainer *container)
{
    m_container = container;
    // A later call can still swap the container, but neither the connection nor start is repeated.
    // With null, m_started stays false, so a real container can start things afterwards.
    if (!m_container || m_started)
        return;
    m_started = true;
    try {
        auto locale = m_container->read(localeProvider);
        connect(locale.get(), &LocaleNotifier::localeChanged, this, &EntryController::textsChanged);
    } catch (...) {
        // Without a language holder the texts stay in the fallback language.
    }
    QTimer::singleShot(0, this, [this] { start(); });
}
