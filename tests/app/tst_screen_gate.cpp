/*
 * Checks which screen is chosen from three facts, a stored server, a sign-in and stored groups:
 * first as a pure decision over three callables, then through a gate wired to a container. The
 * table test covers combinations of the facts, and a second test proves that the callables are not
 * asked further than needed. The last test walks one gate through a series of stored changes, each
 * write awaited and its provider invalidated before the screen is read.
 */
#include "ScreenGate.h"

#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestScreenGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decision_data();
    void decision();
    void laterFactsAreNotLookedAt();
    void followsTheStoredFacts();
};

void TestScreenGate::decision_data()
{
    QTest::addColumn<bool>("setup");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<QString>("screen");
    QTest::newRow("nothing") << false << false << false << "setup";
    // The missing server wins although both later facts are true.
    QTest::newRow("no server but signed in") << false << true << true << "setup";
    QTest::newRow("server only") << true << false << false << "login";
    QTest::newRow("stations but signed out") << true << false << true << "login";
    QTest::newRow("signed in, no stations") << true << true << false << "groups";
    QTest::newRow("everything") << true << true << true << "home";
}

void TestScreenGate::decision()
{
    QFETCH(bool, setup);
    QFETCH(bool, auth);
    QFETCH(bool, groups);
    QFETCH(QString, screen);
    QCOMPARE(gateScreenName(decideGateScreen([&] { return setup; }, [&] { return auth; }, [&] { return groups; })),
             screen);
}

void TestScreenGate::laterFactsAreNotLookedAt()
{
    bool authAsked = false;
    bool groupsAsked = false;
    // With the first fact false the result is already settled, so a call to either of the others
    // would set its flag and fail the test.
    decideGateScreen([] { return false; }, [&] { authAsked = true; return true; },
                     [&] { groupsAsked = true; return true; });
    QVERIFY(!authAsked);
    QVERIFY(!groupsAsked);
}

void TestScreenGate::followsTheStoredFacts()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    // An empty stored base URL counts as no server.
    QVERIFY(TestSupport::waitFor(store->setString(ConnectionConfig::kBaseUrl, "")));
    AppContainer c;
    c.overrideWith(preferenceStoreProvider, borrowHolder(*store));
    ScreenGate gate(&c);
    QCOMPARE(gate.screen(), QString("setup"));
    // The same short cut must hold for providers: asking for the screen without a server has not
    // built the auth state.
    QVERIFY(!c.isBuilt(authStateProvider));

    QSignalSpy changed(&gate, &ScreenGate::screenChanged);
    QVERIFY(TestSupport::waitFor(c.read(connectionConfigProvider)->save("http://h", std::nullopt)));
    c.invalidate(connectionConfigProvider);
    QCOMPARE(gate.screen(), QString("login"));
    QVERIFY(TestSupport::waitFor(c.read(sessionStorageProvider)->markLoggedIn("1", "A", "cook")));
    c.invalidate(authStateProvider);
    QCOMPARE(gate.screen(), QString("groups"));
    QVERIFY(TestSupport::waitFor(c.read(connectionConfigProvider)->saveGroups({"hot"})));
    c.invalidate(connectionConfigProvider);
    QCOMPARE(gate.screen(), QString("home"));
    // The groups stay stored, so this is the "stations but signed out" case and leads back to
    // login, not to groups.
    QVERIFY(TestSupport::waitFor(c.read(sessionStorageProvider)->clear()));
    c.invalidate(authStateProvider);
    QCOMPARE(gate.screen(), QString("login"));
    // The spy was attached after the first screen was known, so it counts setup to login, login to
    // groups, groups to home and home to login.
    QCOMPARE(changed.count(), 4);
}

QTEST_MAIN(TestScreenGate)
#include "tst_screen_gate.moc"
