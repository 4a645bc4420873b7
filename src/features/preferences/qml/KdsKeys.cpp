/*
 * Answers key lookups from QML with a map that is filled in the constructor and not changed
 * afterwards.
 */
#include "KdsKeys.h"

#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include <QQmlEngine>

KdsKeys::KdsKeys(AppContainer *container, QObject *parent) : QObject(parent), m_map(KdsKeyMap::defaults())
{
    if (!container)
        return;
    try {
        // If reading throws, the assignment does not take place and m_map keeps the defaults from
        // the initializer list.
        m_map = KdsKeyMap::fromStore(*container->read(preferenceStoreProvider));
    } catch (const KdsException &) {
        // No preference store (a bare view in a test): the default keys.
    }
}

KdsKeys *KdsKeys::create(QQmlEngine *engine, QJSEngine *)
{
    return new KdsKeys(AppContainer::of(engine));
}

QString KdsKeys::action(int key, int modifiers, bool autoRepeat) const
{
    return m_map.actionFor(key, Qt::KeyboardModifiers(modifiers), autoRepeat);
}
