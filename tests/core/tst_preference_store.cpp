/*
 * Exercises the JSON preference store on real files in temporary folders: typed values, the order
 * of memory and disk, recovery from unusable files, and failed writes. A setter changes memory at
 * once and returns a future for the write. Tests wait for that future and often open a second
 * store on the same path, because only a fresh open shows what reached the disk. Expected log
 * messages are announced with ignoreMessage() before the call that logs them, and a test fails if
 * its message never comes.
 */
#include "core/storage/PreferenceStore.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::failureOf;
using TestSupport::waitFor;

class TestPreferenceStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripEachType();
    void valueOfAnotherTypeReadsAbsent();
    void memoryChangesBeforeTheDisk();
    void manyWritesEndWithTheLastValues();
    void removeSurvivesReopen();
    void writeFromAFinishedWriteCompletes();
    void strayTempFileIsIgnoredAndRemoved();
    void corruptFileIsMovedAside_data();
    void corruptFileIsMovedAside();
    void folderInPlaceOfTheFileIsNeverMoved();
    void failedWriteIsReported();
    void queuedWritesReachDiskOnDestruction();
    void changeMadeWhileToldOfAWriteIsSaved();
    void changesOfOneTurnReachTheDiskTogether();
};

void TestPreferenceStore::roundTripEachType()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/p.json"); // folder created on first write
    {
        auto store = PreferenceStore::open(path);
        QVERIFY(waitFor(store->setString("s", "Oshxona — кухня")));
        QVERIFY(waitFor(store->setBool("b", true)));
        QVERIFY(waitFor(store->setInt("i", -42)));
        QVERIFY(waitFor(store->setStringList("l", {"a", "", "c"})));
        QVERIFY(waitFor(store->setStringList("empty", {})));
    }
    auto again = PreferenceStore::open(path);
    QCOMPARE(again->getString("s"), std::optional<QString>("Oshxona — кухня"));
    QCOMPARE(again->getBool("b"), std::optional<bool>(true));
    QCOMPARE(again->getInt("i"), std::optional<int>(-42));
    QCOMPARE(again->getStringList("l"), std::optional<QStringList>(QStringList{"a", "", "c"}));
    // A stored empty list must come back as a list, not as absent. The optional keeps the two
    // apart, as the missing key below shows.
    QCOMPARE(again->getStringList("empty"), std::optional<QStringList>(QStringList{}));
    QVERIFY(!again->getString("missing").has_value());
}

void TestPreferenceStore::valueOfAnotherTypeReadsAbsent()
{
    QTemporaryDir dir;
    QFile f(dir.filePath("p.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Valid JSON whose values do not fit the getters used below: a number for a string, the text
    // "true" for a bool, 1.5 for a whole number, a list with a number in it, and 1e12, which is
    // beyond a 32-bit int of at most 2147483647.
    f.write(R"({"s": 5, "b": "true", "i": 1.5, "l": ["a", 1], "big": 1e12})");
    f.close();
    auto store = PreferenceStore::open(f.fileName());
    QVERIFY(!store->getString("s").has_value());
    QVERIFY(!store->getBool("b").has_value());
    QVERIFY(!store->getInt("i").has_value());
    QVERIFY(!store->getStringList("l").has_value());
    QVERIFY(!store->getInt("big").has_value());
    // Wrong types affect single keys only. The file as a whole is readable, so it stays where it
    // is.
    QVERIFY(store->movedAsidePath().isEmpty());
}

void TestPreferenceStore::memoryChangesBeforeTheDisk()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    auto write = store->setString("k", "v");
    // Checked before the wait, so the value must come from memory and not depend on the write
    // having finished.
    QCOMPARE(store->getString("k"), std::optional<QString>("v"));
    QVERIFY(waitFor(write));
    QVERIFY(QFile::exists(dir.filePath("p.json")));
}

void TestPreferenceStore::manyWritesEndWithTheLastValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    auto store = PreferenceStore::open(path);
    QList<QFuture<void>> writes;
    for (int i = 0; i < 50; ++i)
        writes.append(store->setInt("n", i));
    // Waiting for the last future is enough: once it is done, the loop below expects the 49
    // earlier ones to be finished too, whether or not each had a write of its own.
    QVERIFY(waitFor(writes.last()));
    for (const auto &w : writes)
        QVERIFY(w.isFinished());
    // i runs from 0 to 49, so the last value to survive is 49.
    QCOMPARE(PreferenceStore::open(path)->getInt("n"), std::optional<int>(49));
}

void TestPreferenceStore::writeFromAFinishedWriteCompletes()
{
    // One awaited write after another, the second started from the first's
    // completion as a chain of steps does it.
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    auto store = PreferenceStore::open(path);
    QObject context;
    std::optional<QFuture<void>> chained;
    // With a context object the continuation runs through this thread's event loop, not inside the
    // store's own call. That is why the next line has to keep the loop turning until chained is
    // set.
    store->setString("a", "1").then(&context, [&](QFuture<void>) { chained = store->setString("b", "2"); });
    QVERIFY(QTest::qWaitFor([&] { return chained.has_value(); }));
    const QFuture<void> second = *chained;
    QVERIFY(waitFor(second));
    // A promise dropped without an answer leaves its future cancelled but also finished, so
    // waiting alone would not notice a lost write.
    QVERIFY(!second.isCanceled());
    QCOMPARE(PreferenceStore::open(path)->getString("b"), std::optional<QString>("2"));
}

void TestPreferenceStore::removeSurvivesReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    auto store = PreferenceStore::open(path);
    (void)store->setString("a", "1");
    // The set above is not awaited. The remove comes later, so the file must end up without the
    // key however the two are written.
    QVERIFY(waitFor(store->remove("a")));
    QVERIFY(!PreferenceStore::open(path)->containsKey("a"));
}

void TestPreferenceStore::strayTempFileIsIgnoredAndRemoved()
{
    // A crash mid-write leaves the temporary file beside an intact old file.
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    {
        auto store = PreferenceStore::open(path);
        QVERIFY(waitFor(store->setString("kept", "old")));
    }
    QFile stray(path + ".Xa1b2c");
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write(R"({"kept": "half-writ)");
    stray.close();
    // Shares the path prefix with the stray file but must survive, so the clean-up cannot simply
    // delete everything that starts with the preference file's name.
    QFile unrelated(path + ".notes");
    QVERIFY(unrelated.open(QIODevice::WriteOnly));
    unrelated.close();
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("left by an interrupted write"));
    auto store = PreferenceStore::open(path);
    QCOMPARE(store->getString("kept"), std::optional<QString>("old"));
    QVERIFY(store->movedAsidePath().isEmpty());
    QVERIFY(!stray.exists()); // no litter piling up over many power cuts
    QVERIFY(unrelated.exists());
    // The clean-up must leave the store able to write and to replace the old value.
    QVERIFY(waitFor(store->setString("kept", "new")));
    QCOMPARE(PreferenceStore::open(path)->getString("kept"), std::optional<QString>("new"));
}

void TestPreferenceStore::corruptFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage") << QByteArray("\x01\x02 not json");
    QTest::newRow("truncated") << QByteArray(R"({"locale": "uz", "tarlon_kds.base_url": "http://)");
    // Sound JSON, but the top level has to be an object for keys to be looked up.
    QTest::newRow("array at top") << QByteArray(R"(["a", "b"])");
    // A file with no bytes is treated as damaged, unlike a missing file, which is an ordinary
    // first start.
    QTest::newRow("empty file") << QByteArray();
    // The brackets and quotes are in order; only the bytes FF FE inside the string, which UTF-8
    // never uses, make it unreadable.
    QTest::newRow("invalid utf-8") << QByteArray("{\"a\": \"\xff\xfe\"}");
}

void TestPreferenceStore::corruptFileIsMovedAside()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    // Must come before open(), which reads the file and logs the warning straight away.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preference file .* unreadable"));
    auto store = PreferenceStore::open(path);
    QVERIFY(store->keys().isEmpty());
    QVERIFY(!store->movedAsidePath().isEmpty());
    QFile aside(store->movedAsidePath());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content); // kept for the installer to look at
    // The old name has to be free, so that the write below starts a new file and the copy set
    // aside stays untouched.
    QVERIFY(!QFile::exists(path));
    QVERIFY(waitFor(store->setString("k", "v")));
    QCOMPARE(PreferenceStore::open(path)->getString("k"), std::optional<QString>("v"));
}

void TestPreferenceStore::folderInPlaceOfTheFileIsNeverMoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    // Creates a folder under the preference file's own name, with a child inside whose presence
    // later proves that nothing was moved.
    QVERIFY(QDir().mkpath(path + "/inside"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unreadable .* could not be moved aside"));
    auto store = PreferenceStore::open(path);
    QVERIFY(store->keys().isEmpty());
    // An empty path means that nothing was moved. The store still opens and simply starts without
    // keys.
    QVERIFY(store->movedAsidePath().isEmpty());
    QVERIFY(QFileInfo(path + "/inside").isDir());
    QString error;
    // The same refusal when called directly: the result is empty and the reason is put in error.
    QVERIFY(PreferenceStore::moveAside(path, "reset", &error).isEmpty());
    QCOMPARE(error, QStringLiteral("not a regular file"));
    QVERIFY(QFileInfo(path + "/inside").isDir());
}

void TestPreferenceStore::failedWriteIsReported()
{
    // The folder cannot be created because a file stands in its place; this
    // fails for root too, unlike permission bits.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = PreferenceStore::open(dir.filePath("blocker/p.json"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences could not be saved"));
    auto write = store->setString("k", "v");
    // True here means only that the write has ended, not that it worked; the failure itself is
    // taken out of the future on the next line.
    QVERIFY(waitFor(write));
    const auto failure = failureOf<StorageFailure>(write);
    QVERIFY(failure.has_value());
    QVERIFY(failure->message().contains("could not be saved"));
    QCOMPARE(store->getString("k"), std::optional<QString>("v")); // nothing lost in memory
}

void TestPreferenceStore::queuedWritesReachDiskOnDestruction()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    {
        // The store is destroyed at the end of this block without the event loop having run, so
        // its destructor has to bring the pending changes to disk itself.
        auto store = PreferenceStore::open(path);
        (void)store->setString("a", "1");
        (void)store->setString("b", "2"); // queued behind the first; no event loop runs
    }
    auto again = PreferenceStore::open(path);
    // "b" was set last, so finding it shows that the destructor did not stop after the first
    // write.
    QCOMPARE(again->getString("b"), std::optional<QString>("2"));
}

void TestPreferenceStore::changeMadeWhileToldOfAWriteIsSaved()
{
    // A caller that changes a value the moment it hears its last write is
    // done (inside the store's own bookkeeping) still gets its answer.
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    auto store = PreferenceStore::open(path);
    QFuture<void> second;
    // Launch::Sync runs the lambda right where the store completes the future, so setString() is
    // entered again before the store has finished dealing with the first write. A change made at
    // that point must still get a write of its own.
    QFuture<void> first = store->setString("a", "1").then(QtFuture::Launch::Sync, [&] {
        second = store->setString("b", "2");
    });
    // first is the future returned by then(), so it finishes only after the lambda has run and
    // second has been assigned.
    QVERIFY(waitFor(first));
    QVERIFY(second.isValid());
    QVERIFY(waitFor(second));
    QCOMPARE(PreferenceStore::open(path)->getString("b"), std::optional<QString>("2"));
}

void TestPreferenceStore::changesOfOneTurnReachTheDiskTogether()
{
    // A sign-in writes four keys in one go: one write carries them all, so
    // the file never holds some of them only. Counted on a store whose
    // writes all fail, where each attempt shows.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FakeScheduler clock;
    auto store = PreferenceStore::open(dir.filePath("blocker/p.json"), clock);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences could not be saved"));
    (void)store->setBool("logged_in", true);
    (void)store->setString("user_id", "e-1");
    (void)store->setString("user_name", "Aziz");
    // Waiting for the last change covers all four, because they belong to the same write.
    QVERIFY(waitFor(store->setString("user_role", "kitchen")));
    // Four changes, one failed attempt. A write for each change would have raised the count above
    // 1.
    QCOMPARE(store->failedWrites(), 1);
}

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
