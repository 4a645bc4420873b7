// The preference file on a disk that stops taking writes: a full disk (a
// small tmpfs filled up) and a folder that turns read-only (the tmpfs
// remounted; as root, permission bits would not stop a write). The holders
// keep every change in memory, the log gets one warning for the whole outage
// however often saving is retried, and once the disk takes writes again the
// file holds everything changed meanwhile. A cook signing in meanwhile is
// signed in like any other change.
//
// Mounting needs root; the test runs in a mount namespace of its own, so
// nothing it mounts outlives it. Elsewhere it skips and says why.
#include "FakeScheduler.h"
#include "PosSimulator.h"
#include "TestSupport.h"
#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/auth/presentation/LoginScreenController.h"
#include "features/preferences/KdsBoardSettings.h"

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

QList<LogLine> warnings()
{
    QList<LogLine> found;
    std::copy_if(g_log.cbegin(), g_log.cend(), std::back_inserter(found),
                 [](const LogLine &l) { return l.type == QtWarningMsg || l.type == QtCriticalMsg; });
    return found;
}

} // namespace

class TestStorageOutage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void changesSurviveAnOutage_data();
    void changesSurviveAnOutage();
    void aSignInDuringAnOutageHolds_data();
    void aSignInDuringAnOutageHolds();

private:
    // A small tmpfs of its own under `base`; empty with the cause in `why`
    // when it cannot be mounted.
    QString mountSmallDisk(const QTemporaryDir &base, QString *why);
    // The disk stops taking writes: filled up with `filler`, or remounted read-only.
    bool refuseWrites(bool full, QFile &filler);
    bool acceptWrites(bool full, QFile &filler);

    QString m_mountPoint;
};

QString TestStorageOutage::mountSmallDisk(const QTemporaryDir &base, QString *why)
{
    m_mountPoint = base.filePath(QStringLiteral("disk"));
    if (!QDir().mkpath(m_mountPoint)) {
        *why = QStringLiteral("cannot create ") + m_mountPoint;
        m_mountPoint.clear();
        return {};
    }
    if (mount("kds-test", QFile::encodeName(m_mountPoint).constData(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
        *why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        m_mountPoint.clear();
        return {};
    }
    return m_mountPoint;
}

bool TestStorageOutage::refuseWrites(bool full, QFile &filler)
{
    if (!full)
        return mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    filler.setFileName(m_mountPoint + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    return true;
}

bool TestStorageOutage::acceptWrites(bool full, QFile &filler)
{
    if (full)
        return filler.remove();
    return mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr, MS_REMOUNT, nullptr) == 0;
}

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
    QString why;
    if (mountSmallDisk(base, &why).isEmpty())
        QSKIP(qPrintable(why));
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
    QFile filler;
    QVERIFY2(refuseWrites(full, filler), std::strerror(errno));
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
    QVERIFY2(acceptWrites(full, filler), std::strerror(errno));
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

void TestStorageOutage::aSignInDuringAnOutageHolds_data()
{
    QTest::addColumn<bool>("full"); // else read-only
    QTest::addColumn<QString>("cause");
    QTest::newRow("full disk") << true << "No space left on device";
    QTest::newRow("read-only folder") << false << "is not writable";
}

// A correct PIN while the disk refuses: the cook is signed in at once (no
// error on the PIN screen, the gate moves on), the one warning of the
// outage says it is not saved, and the first good write stores it, so a
// restart after that opens on the board.
void TestStorageOutage::aSignInDuringAnOutageHolds()
{
    QFETCH(bool, full);
    QFETCH(QString, cause);

    QTemporaryDir base;
    QString why;
    if (mountSmallDisk(base, &why).isEmpty())
        QSKIP(qPrintable(why));
    const QString path = m_mountPoint + QStringLiteral("/tarlon-kds/preferences.json");

    FakeScheduler clock;
    auto store = PreferenceStore::open(path, clock);
    AppContainer container;
    container.overrideWith(preferenceStoreProvider, borrowHolder(*store));
    container.overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
    QStringList invalidated;
    connect(&container, &AppContainer::invalidated, this, [&invalidated](const QString &name) { invalidated << name; });
    PosSimulator sim(PosSimulatorOptions{}, clock);
    QString simError;
    QVERIFY2(sim.start(&simError), qPrintable(simError));
    AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    (void)store->setString(QStringLiteral("locale"), QStringLiteral("en"));
    QVERIFY(waitFor(ConnectionConfig(*store).save(sim.baseUrl(), std::nullopt)));
    QVERIFY(!*container.read(authStateProvider));

    QFile filler;
    QVERIFY2(refuseWrites(full, filler), std::strerror(errno));
    g_log.clear();
    qInstallMessageHandler(captureLog);

    LoginScreenController screen;
    screen.attach(&container);
    for (const QChar digit : QStringLiteral("1234"))
        screen.addDigit(QString(digit));
    QVERIFY2(QTest::qWaitFor([&] { return invalidated.contains("authStateProvider") || screen.hasMessage(); }, 10'000),
             "the PIN check did not end");
    QVERIFY2(!screen.hasMessage(), qPrintable(screen.message()));
    QVERIFY(invalidated.contains("authStateProvider"));
    QVERIFY(*container.read(authStateProvider));
    QCOMPARE(SessionStorage(*store).userId(), std::optional<QString>("e-1"));
    QVERIFY(store->failedWrites() > 0);

    // Retries go on while the outage lasts; the log says it once, and
    // nothing else complains (the simulator's own INFO lines aside).
    const int failed = store->failedWrites();
    clock.advance(PreferenceStore::kLongestRetry);
    QVERIFY2(QTest::qWaitFor([&] { return store->failedWrites() > failed; }), "no retry came");
    QCOMPARE(warnings().size(), 1);
    const LogLine warning = warnings().constFirst();
    QCOMPARE(warning.category, QStringLiteral("kds.storage"));
    QVERIFY2(warning.message.contains(cause) && warning.message.contains("could not be saved"),
             qPrintable(warning.message));

    QVERIFY2(acceptWrites(full, filler), std::strerror(errno));
    clock.advance(PreferenceStore::kLongestRetry);
    QVERIFY2(QTest::qWaitFor([&] { return store->failedWrites() == 0; }), "the store did not save again");
    QCOMPARE(warnings().size(), 1);
    const auto reopened = PreferenceStore::open(path);
    const SessionStorage stored(*reopened);
    QVERIFY(stored.isLoggedIn());
    QCOMPARE(stored.userId(), std::optional<QString>("e-1"));
    QVERIFY(stored.userName().has_value());
}

int main(int argc, char *argv[])
{
    enterOwnMountNamespace();
    QCoreApplication app(argc, argv);
    TestStorageOutage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storage_outage.moc"
