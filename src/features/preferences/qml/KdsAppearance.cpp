/*
 * Mirrors two appearance settings into properties that QML can bind to. The holder's
 * settingsChanged and the container's invalidated both lead to update, which emits changed only
 * when a value differs.
 */
#include "KdsAppearance.h"

#include "features/preferences/KdsAppearanceSettings.h"

#include <QQmlEngine>

KdsAppearance::KdsAppearance(AppContainer *container, QObject *parent)
    : QObject(parent),
      m_holder(this, container, kdsAppearanceSettingsProvider, [this](KdsAppearanceSettingsNotifier &holder) {
          connect(&holder, &KdsAppearanceSettingsNotifier::settingsChanged, this, &KdsAppearance::update);
      })
{
    // Attached before update, which reads through m_holder and uses default settings when there is
    // none.
    m_holder.attach();
    update();
    if (container)
        connect(container, &AppContainer::invalidated, this, [this] {
            m_holder.attach();
            update();
        });
}

KdsAppearance *KdsAppearance::create(QQmlEngine *engine, QJSEngine *)
{
    return new KdsAppearance(AppContainer::of(engine));
}

void KdsAppearance::update()
{
    const KdsAppearanceSettings next = m_holder ? m_holder->settings() : KdsAppearanceSettings{};
    if (next.statusMarks == m_statusMarks && next.colorBlindSafe == m_colorBlindSafe)
        return;
    // Both members are stored before the one signal that covers them.
    m_statusMarks = next.statusMarks;
    m_colorBlindSafe = next.colorBlindSafe;
    Q_EMIT changed();
}
