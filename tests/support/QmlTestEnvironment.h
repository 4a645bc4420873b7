#pragma once

#include "core/providers/AppContainer.h"
#include "core/storage/PreferenceStore.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

// Setup object for Qt Quick tests: every engine gets a fresh container over a
// temporary preference store, reachable from QML singletons as in the app.
class QmlTestEnvironment : public QObject {
    Q_OBJECT
public:
    QmlTestEnvironment();
    ~QmlTestEnvironment() override;

    AppContainer &container() { return *m_container; }
    PreferenceStore &store() { return *m_store; }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<AppContainer> m_container;
};
