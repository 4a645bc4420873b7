// The preference file on a disk that stops taking writes: a full disk (a
// small tmpfs filled up) and a folder that turns read-only (the tmpfs
// remounted; as root, permission bits would not stop a write). The holders
// keep every change in memory, the log gets one warning for the whole outage
// however often saving is retried, and once the disk takes writes again the
// file holds everything changed meanwhile.
//
// Mounting needs root; the test runs in a mount namespace of its own, so
// nothing it mounts outlives it. Elsewhere it skips and says why.
#include "FakeScheduler.h"
#include "TestSupport.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/settings/KdsBoardSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using TestSupport::failureOf;
using TestSupport::waitFor;

namespace {

QString g_cannotMount; // why mounting is impossible here; empty when it works

// Before QCoreApplication: unshare needs a process with one thread.
void enterOwnMountNamespace()
{
    if (geteuid() != 0)
        g_cannotMount = QStringLiteral("needs root to mount a small tmpfs");
    else if (unshare(CLONE_NEWNS) != 0)
        g_cannotMount = QStringLiteral("cannot make a mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        g_cannotMount = QStringLiteral("cannot make mounts private: ") + QString::fromLocal8Bit(std::strerror(errno));
}

struct LogLine {
    QtMsgType type;
    QString category;
    QString message;
};
QList<LogLine> g_log;
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg)
        g_log.append({type, QString::fromLatin1(context.category), message});
}

int countOf(QtMsgType type)
{
    return int(std::count_if(g_log.cbegin(), g_log.cend(), [type](const LogLine &l) { return l.type == type; }));
}

} // namespace

class TestStorageOutage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void changesSurviveAnOutage_data();
    void changesSurviveAnOutage();

private:
    QString m_mountPoint;
};

void TestStorageOutage::initTestCase()
{
    if (!g_cannotMount.isEmpty())
        QSKIP(qPrintable(g_cannotMount));
}

void TestStorageOutage::cleanup()
{
    qInstallMessageHandler(nullptr);
    if (!m_mountPoint.isEmpty())
        umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    m_mountPoint.clear();
}

void TestStorageOutage::changesSurviveAnOutage_data()
{
    QTest::addColumn<bool>("full");            // else read-only
    QTest::addColumn<bool>("recoverByRetry");  // else by the next change
    QTest::addColumn<QString>("cause");
    QTest::newRow("full disk, saved by the retry") << true << true << "No space left on device";
    QTest::newRow("full disk, saved by the next change") << true << false << "No space left on device";
    QTest::newRow("read-only folder, saved by the retry") << false << true << "is not writable";
    QTest::newRow("read-only folder, saved by the next change") << false << false << "is not writable";
}

void TestStorageOutage::changesSurviveAnOutage()
{
    QFETCH(bool, full);
    QFETCH(bool, recoverByRetry);
    QFETCH(QString, cause);

    QTemporaryDir base;
    m_mountPoint = base.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(m_mountPoint));
    const QByteArray mountPoint = QFile::encodeName(m_mountPoint);
    if (mount("kds-test", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        m_mountPoint.clear();
        QSKIP(qPrintable("cannot mount a tmpfs: " + why));
    }
    const QString folder = m_mountPoint + QStringLiteral("/tarlon-kds");
    const QString path = folder + QStringLiteral("/preferences.json");

    FakeScheduler clock;
    auto store = PreferenceStore::open(path, clock);
    ConnectionConfig connection(*store);
    SessionStorage session(*store);
    KdsBoardSettingsNotifier board(*store);
    LocaleNotifier locale(*store);
    QVERIFY(waitFor(connection.save(QStringLiteral("http://10.0.0.5:8080"), QStringLiteral("branch-1"))));
    QVERIFY(waitFor(connection.saveGroups({"hot", "cold"})));
    QVERIFY(waitFor(session.markLoggedIn("e-1", "Aziz Karimov", "kitchen")));
    QCOMPARE(store->failedWrites(), 0);

    // The outage.
    QFile filler(m_mountPoint + QStringLiteral("/filler"));
    if (full) {
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
    } else {
        QVERIFY2(mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                 std::strerror(errno));
    }
    g_log.clear();
    qInstallMessageHandler(captureLog);

    // A cook keeps working: each change is published at once and the holder
    // that waits for the disk hears that it failed.
    const KdsBoardSettings changedBoard = board.settings().copyWith({.showWaiter = false});
    QFuture<void> boardWrite = board.update(changedBoard);
    QVERIFY(waitFor(boardWrite));
    QVERIFY(failureOf<StorageFailure>(boardWrite).has_value());
    QFuture<void> groupsWrite = connection.saveGroups({"grill"});
    QVERIFY(waitFor(groupsWrite));
    QVERIFY(failureOf<StorageFailure>(groupsWrite).has_value());
    QVERIFY(waitFor(session.clear()));
    QFuture<void> signIn = session.markLoggedIn("e-2", "Dilnoza Rahimova", "kitchen");
    QVERIFY(waitFor(signIn));
    QVERIFY(failureOf<StorageFailure>(signIn).has_value());
    locale.setLocale(QStringLiteral("ru"));
    QVERIFY(waitFor(store->flush()));

    // Retries while the outage lasts: on fake time, so hours pass in an instant.
    for (int retry = 0; retry < 4; ++retry) {
        const int before = store->failedWrites();
        clock.advance(PreferenceStore::kLongestRetry);
        QVERIFY2(QTest::qWaitFor([&] { return store->failedWrites() > before; }), "no retry came");
    }
    QCOMPARE(board.settings().toJson(), changedBoard.toJson());
    QCOMPARE(connection.selectedKdsGroupIds(), QStringList{"grill"});
    QCOMPARE(session.userName(), std::optional<QString>("Dilnoza Rahimova"));
    QCOMPARE(locale.locale(), QStringLiteral("ru"));
    QCOMPARE(countOf(QtWarningMsg), 1);
    QCOMPARE(g_log.first().category, QStringLiteral("kds.storage"));
    QVERIFY2(g_log.first().message.contains(cause), qPrintable(g_log.first().message));

    // The disk takes writes again.
    if (full) {
        QVERIFY(filler.remove());
    } else {
        QVERIFY2(mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT, nullptr) == 0, std::strerror(errno));
    }
    if (recoverByRetry) {
        clock.advance(PreferenceStore::kLongestRetry);
    } else {
        locale.setLocale(QStringLiteral("en"));
        QVERIFY(waitFor(store->flush()));
    }
    QVERIFY2(QTest::qWaitFor([&] { return store->failedWrites() == 0; }), "the store did not save again");
    QCOMPARE(countOf(QtWarningMsg), 1);
    QCOMPARE(countOf(QtInfoMsg), 1);
    QVERIFY(g_log.last().message.contains("saved again"));

    // Everything changed during the outage is in the file, and the failed
    // writes left nothing behind.
    const auto reopened = PreferenceStore::open(path);
    QCOMPARE(reopened->contents(), store->contents());
    QCOMPARE(KdsBoardSettingsNotifier(*reopened).settings().toJson(), changedBoard.toJson());
    QCOMPARE(SessionStorage(*reopened).userId(), std::optional<QString>("e-2"));
    QCOMPARE(ConnectionConfig(*reopened).selectedKdsGroupIds(), QStringList{"grill"});
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

int main(int argc, char *argv[])
{
    enterOwnMountNamespace();
    QCoreApplication app(argc, argv);
    TestStorageOutage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storage_outage.moc"
