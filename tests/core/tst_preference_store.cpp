#include "core/storage/PreferenceStore.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPreferenceStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
};

void TestPreferenceStore::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    {
        auto store = PreferenceStore::open(path);
        auto f = store->setString("a", "b");
        QVERIFY(TestSupport::waitFor(f));
    }
    auto again = PreferenceStore::open(path);
    QCOMPARE(again->getString("a"), std::optional<QString>("b"));
}

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
