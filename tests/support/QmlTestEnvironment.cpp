#include "QmlTestEnvironment.h"

#include "core/providers/CoreProviders.h"

#include "InputRules.h"

#include <QFile>

QmlTestEnvironment::QmlTestEnvironment()
    : m_store(PreferenceStore::open(m_dir.filePath(QStringLiteral("preferences.json")))),
      m_container(std::make_unique<AppContainer>())
{
    m_container->overrideWith(preferenceStoreProvider, borrowHolder(*m_store));
    // The speed-of-service history goes beside the preference file, never
    // into the user's own data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

QmlTestEnvironment::~QmlTestEnvironment() = default;

void QmlTestEnvironment::qmlEngineAvailable(QQmlEngine *engine)
{
    // Fingers and keys reach the views as they do in the application.
    InputRules::apply();
    AppContainer::attach(engine, m_container.get());
}
