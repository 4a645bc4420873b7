#include "KdsBoardViewController.h"

#include "core/l10n/LocaleNotifier.h"
#include "core/providers/AppContainer.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/kds/presentation/store/KdsSoundAlerts.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QQmlEngine>

KdsBoardViewController::KdsBoardViewController(QObject *parent)
    : QObject(parent),
      m_notifier(this, kdsNotifierProvider,
                 [this](KdsNotifier &store) {
                     connect(&store, &KdsNotifier::stateChanged, this, [this] { onBoardChanged(); });
                 }),
      m_alerts(this, kdsSoundAlertsProvider)
{
}

KdsBoardViewController::~KdsBoardViewController() = default;

void KdsBoardViewController::attach(AppContainer *container)
{
    bind(container);
}

void KdsBoardViewController::componentComplete()
{
    if (!m_container)
        bind(AppContainer::of(qmlEngine(this)));
}

const KdsState *KdsBoardViewController::state() const
{
    return m_notifier ? &m_notifier->state() : nullptr;
}

const KdsBoardSettings &KdsBoardViewController::settings() const
{
    return m_settings ? m_settings->settings() : KdsBoardSettings::defaults();
}

void KdsBoardViewController::bind(AppContainer *container)
{
    if (!container || m_container == container)
        return;
    m_container = container;
    try {
        auto locale = container->read(localeProvider);
        connect(locale.get(), &LocaleNotifier::localeChanged, this, [this] { onTextsChanged(); });
    } catch (...) {
        // Without a language holder the texts stay in the fallback language.
    }
    try {
        m_settings = container->read(kdsBoardSettingsProvider);
        connect(m_settings.get(), &KdsBoardSettingsNotifier::settingsChanged, this, [this] { onSettingsChanged(); });
    } catch (...) {
        m_settings.reset();
    }
    connect(container, &AppContainer::invalidated, this, [this](const QString &) {
        // A rebuilt store is found on the next turn, once the container settled.
        QMetaObject::invokeMethod(this, [this] { bindNotifier(); }, Qt::QueuedConnection);
    });
    bindNotifier();
    onSettingsChanged();
}

void KdsBoardViewController::bindNotifier()
{
    if (!m_container)
        return;
    // No server stored: no store, and the board stays empty until there is one.
    if (!m_notifier.follow(m_container))
        return;
    // Without a preference store there are no sound settings: no sounds.
    m_alerts.follow(m_notifier ? m_container.data() : nullptr);
    onStoreChanged();
    onBoardChanged();
}
