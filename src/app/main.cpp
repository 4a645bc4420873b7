#include "core/logging/Log.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tarlon-kds"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KDS_APP_VERSION));

    Log::install();
    qCInfo(lcApp).noquote() << "KDS" << KDS_APP_VERSION << "starting";

    const QString storePath = PreferenceStore::defaultFilePath();
    const std::unique_ptr<PreferenceStore> store = PreferenceStore::open(storePath);
    qCInfo(lcApp).noquote() << "preferences loaded from" << storePath;

    AppContainer container;
    container.overrideWith(preferenceStoreProvider, borrowHolder(*store));

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    AppContainer::attach(&engine, &container);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Kds/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    qCInfo(lcApp) << "root view shown";

    return QGuiApplication::exec();
}
