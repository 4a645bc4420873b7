#include "BoardQmlFixture.h"

#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

// Every test file gets its own engine over the one board fixture.
class BoardQmlSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Built once the application exists: the store writes through it.
        if (!m_fixture)
            m_fixture = std::make_unique<BoardQmlFixture>();
        m_fixture->attachTo(engine);
    }

private:
    std::unique_ptr<BoardQmlFixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(KDS_QML_TEST_NAME, BoardQmlSetup)

#include "board_qml_main.moc"
