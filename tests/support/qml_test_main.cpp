#include "QmlTestEnvironment.h"

#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

QUICK_TEST_MAIN_WITH_SETUP(KDS_QML_TEST_NAME, QmlTestEnvironment)
