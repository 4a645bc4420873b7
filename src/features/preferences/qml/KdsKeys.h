#pragma once

#include "features/preferences/KdsKeyMap.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AppContainer;
class QJSEngine;
class QQmlEngine;

// The key map for QML, read once from the preference file when the first
// view asks (an installer edits the file while the display is stopped):
//     Keys.onPressed: (event) => {
//         const action = KdsKeys.action(event.key, event.modifiers, event.isAutoRepeat) ... }
class KdsKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit KdsKeys(AppContainer *container, QObject *parent = nullptr);
    static KdsKeys *create(QQmlEngine *engine, QJSEngine *);

    // "up", "bump", "ticket3", ...; "" for a key without an action, and for
    // a held key that does not repeat (only the cursor moves do).
    Q_INVOKABLE QString action(int key, int modifiers, bool autoRepeat = false) const;
    const KdsKeyMap &map() const { return m_map; }

private:
    KdsKeyMap m_map;
};
