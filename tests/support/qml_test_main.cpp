#include "QmlTestEnvironment.h"

#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

// One level of indirection so the test name macro expands before it is quoted.
#define KDS_QUICK_TEST_MAIN(name) QUICK_TEST_MAIN_WITH_SETUP(name, QmlTestEnvironment)
KDS_QUICK_TEST_MAIN(KDS_QML_TEST_NAME)
