#pragma once

#include "core/providers/AppContainer.h"
#include "core/providers/HolderLink.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class KdsScreenRoleNotifier;
class QQmlEngine;
class QJSEngine;

// The screen role for QML: "kitchen", "expo" or "customer". A change reaches
// the views on the next turn of the event loop, so the screen that stored it
// (the settings dialog) finishes its own step before the root swaps it out.
class KdsRole : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)
public:
    explicit KdsRole(AppContainer *container, QObject *parent = nullptr);
    static KdsRole *create(QQmlEngine *engine, QJSEngine *);

    QString role() const { return m_role; }

Q_SIGNALS:
    void roleChanged();

private:
    void update();

    HolderLink<KdsScreenRoleNotifier> m_holder;
    QString m_role = QStringLiteral("kitchen");
};
