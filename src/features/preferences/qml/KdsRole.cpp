/*
 * Publishes the name of the screen role to QML, taking it from the role holder and following its
 * changes.
 */
#include "KdsRole.h"

#include "features/preferences/KdsScreenRole.h"

#include <QQmlEngine>

KdsRole::KdsRole(AppContainer *container, QObject *parent)
    : QObject(parent), m_holder(this, container, kdsScreenRoleProvider, [this](KdsScreenRoleNotifier &holder) {
          connect(&holder, &KdsScreenRoleNotifier::roleChanged, this, &KdsRole::update, Qt::QueuedConnection);
      })
{
    m_holder.attach();
    // The first value is set without a signal; with no holder the role stays "kitchen".
    if (m_holder)
        m_role = kdsScreenRoleName(m_holder->role());
    if (container)
        connect(container, &AppContainer::invalidated, this, [this] {
            if (m_holder.attach())
                update();
        });
}

KdsRole *KdsRole::create(QQmlEngine *engine, QJSEngine *)
{
    return new KdsRole(AppContainer::of(engine));
}

void KdsRole::update()
{
    const QString next = m_holder ? kdsScreenRoleName(m_holder->role()) : QStringLiteral("kitchen");
    // The role is read at delivery, so a quick change from kitchen to expo and back emits nothing.
    if (next == m_role)
        return;
    m_role = next;
    Q_EMIT roleChanged();
}
