// The lock that keeps one display per preference file, within one process:
// a second claim sees the first as another holder, a released lock is free
// again, and a folder where no lock can be made says why.
#include "core/storage/PreferenceFileLock.h"
#include "core/storage/PreferenceStore.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

class TestPreferenceFileLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldUntilReleased()
    {
        QTemporaryDir dir;
        // The folder does not exist yet, as on first start.
        const QString path = dir.filePath("tarlon-kds/preferences.json");
        std::optional<PreferenceFileLock> first(std::in_place, path);
        QCOMPARE(first->take(), PreferenceFileLock::Outcome::Taken);
        QCOMPARE(first->lockFilePath(), path + ".lock");
        QVERIFY(QFile::exists(path + ".lock"));
        QVERIFY(!QFile::exists(path));

        PreferenceFileLock second(path);
        QCOMPARE(second.take(), PreferenceFileLock::Outcome::HeldElsewhere);
        QVERIFY(!second.isTaken());
        QVERIFY2(second.holder().startsWith(QStringLiteral("process %1 ").arg(QCoreApplication::applicationPid())),
                 qPrintable(second.holder()));

        first.reset();
        QVERIFY(!QFile::exists(path + ".lock"));
        QCOMPARE(second.take(), PreferenceFileLock::Outcome::Taken);
        QVERIFY(second.isTaken());
    }

    void unavailableWhereNoLockCanBeMade()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferenceFileLock lock(dir.filePath("blocker/preferences.json"));
        QCOMPARE(lock.take(), PreferenceFileLock::Outcome::Unavailable);
        QVERIFY(!lock.isTaken());
        QVERIFY2(lock.problem().contains(dir.filePath("blocker")), qPrintable(lock.problem()));
    }

    // The store clears what interrupted writes leave beside the file; the
    // lock of the display that runs it is not such a leftover.
    void theStoreLeavesTheLockAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        PreferenceFileLock lock(path);
        QCOMPARE(lock.take(), PreferenceFileLock::Outcome::Taken);
        {
            const auto store = PreferenceStore::open(path);
            QVERIFY(TestSupport::waitFor(store->setString("locale", "en")));
        }
        QVERIFY(QFile::exists(path + ".lock"));
        QCOMPARE(PreferenceFileLock(path).take(), PreferenceFileLock::Outcome::HeldElsewhere);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceFileLock)
#include "tst_preference_file_lock.moc"
