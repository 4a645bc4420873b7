// The display's incubation controller: what QML builds ahead of the view is
// finished slice by slice, and once nothing waits no timer is left running
// (an idle display must cost no CPU). Slices are run by hand, not waited for.
#include "SlicedIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QTest>

class TstSlicedIncubation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildsInSlicesThenRests_data();
    void buildsInSlicesThenRests();
};

void TstSlicedIncubation::buildsInSlicesThenRests_data()
{
    QTest::addColumn<int>("objects");
    QTest::newRow("one") << 1;
    QTest::newRow("a busy board's worth") << 400;
}

void TstSlicedIncubation::buildsInSlicesThenRests()
{
    QFETCH(int, objects);
    SlicedIncubation slices; // outlives the engine, which lets go of it
    QQmlEngine engine;
    engine.setIncubationController(&slices);
    QVERIFY(!slices.busy());

    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nItem { Repeater { model: %1; Item { width: 10 } } }")
                          .arg(objects)
                          .toUtf8(),
                      QUrl());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QQmlIncubator incubator(QQmlIncubator::Asynchronous);
    component.create(incubator);
    QVERIFY(incubator.isLoading());
    QVERIFY(slices.busy());

    int steps = 0;
    while (!incubator.isReady() && !incubator.isError() && steps < 100'000) {
        slices.step();
        ++steps;
    }
    QVERIFY2(incubator.isReady(), qPrintable(QStringLiteral("%1 steps").arg(steps)));
    QVERIFY(!slices.busy());
    std::unique_ptr<QObject> root(incubator.object());
    // Every item, the Repeater's among them, is built.
    QCOMPARE(qobject_cast<QQuickItem *>(root.get())->childItems().size(), objects + 1);
}

QTEST_MAIN(TstSlicedIncubation)
#include "tst_sliced_incubation.moc"
