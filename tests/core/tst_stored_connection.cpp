/*
 * Runs ConnectionConfig and SessionStorage over a real PreferenceStore file in a temporary
 * directory. Both are built on the same store, so a test can write through one and then check the
 * raw keys, or the other, to see what was touched and what was left alone. init and cleanup run
 * around every test function and every data row, so no case sees another's values. Saves, resets
 * and sign-ins finish later than the call, so each goes through waitFor before its effect is
 * checked.
 */
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using TestSupport::waitFor;

class TestStoredConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void emptyTextsReadAsAbsent_data();
    void emptyTextsReadAsAbsent();
    void saveStoresOrRemovesTheBranch_data();
    void saveStoresOrRemovesTheBranch();
    void deviceIdIsCreatedOnceAndKept();
    void saveGroupsKeepsOrderAndEmptyMeansNone();
    void resetKeepsDeviceAndSignIn();
    void sessionSignInAndOut();

private:
    // Declared before the store, so that even without cleanup the store is destroyed first and its
    // directory last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
};

void TestStoredConnection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The directory is new, so p.json does not exist yet and the store starts with no keys; the
    // tests that first expect no groups or no sign-in rely on this.
    m_store = PreferenceStore::open(m_dir->filePath("p.json"));
}

void TestStoredConnection::cleanup()
{
    // The store must go before the directory that holds its file.
    m_store.reset();
    m_dir.reset();
}

void TestStoredConnection::emptyTextsReadAsAbsent_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("setupComplete");
    QTest::newRow("both set") << "http://10.0.0.5:8000" << "b1" << true;
    // Only the URL decides completeness: b1 without a URL is incomplete, while the next row's URL
    // without a branch is complete.
    QTest::newRow("empty url") << "" << "b1" << false;
    QTest::newRow("empty branch") << "http://h" << "" << true;
}

void TestStoredConnection::emptyTextsReadAsAbsent()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, branch);
    QFETCH(bool, setupComplete);
    (void)m_store->setString(ConnectionConfig::kBaseUrl, baseUrl);
    (void)m_store->setString(ConnectionConfig::kBranchId, branch);
    // The texts went straight into the store, past save, so this covers the reading side alone.
    // Those writes are not waited for, so the getters must already see them.
    ConnectionConfig config(*m_store);
    QCOMPARE(config.isSetupComplete(), setupComplete);
    QCOMPARE(config.baseUrl().has_value(), !baseUrl.isEmpty());
    QCOMPARE(config.branchId().has_value(), !branch.isEmpty());
}

void TestStoredConnection::saveStoresOrRemovesTheBranch_data()
{
    QTest::addColumn<std::optional<QString>>("branch");
    QTest::addColumn<bool>("stored");
    QTest::newRow("given") << std::optional<QString>("b2") << true;
    QTest::newRow("empty removes") << std::optional<QString>("") << false;
    QTest::newRow("absent removes") << std::optional<QString>() << false;
}

void TestStoredConnection::saveStoresOrRemovesTheBranch()
{
    QFETCH(std::optional<QString>, branch);
    QFETCH(bool, stored);
    ConnectionConfig config(*m_store);
    // Leaves b1 behind, so the empty and absent rows show that the second save removes the key
    // rather than just not writing it.
    QVERIFY(waitFor(config.save("http://old", QStringLiteral("b1"))));
    QVERIFY(waitFor(config.save("http://new/", branch)));
    QCOMPARE(config.baseUrl(), std::optional<QString>("http://new/")); // stored unchanged
    // Asks for the raw key, because branchId() gives nothing for an empty text too and could not
    // tell a removed key from an empty one.
    QCOMPARE(m_store->containsKey(ConnectionConfig::kBranchId), stored);
    if (stored)
        QCOMPARE(config.branchId(), branch);
    // Everything save wrote is on disk once it completes.
    auto reopened = PreferenceStore::open(m_dir->filePath("p.json"));
    QCOMPARE(reopened->getString(ConnectionConfig::kBaseUrl), std::optional<QString>("http://new/"));
    // save also creates the device id, though nothing here asked for one. A missing id becomes "",
    // which parses to a null QUuid and fails.
    QVERIFY(!QUuid::fromString(reopened->getString(ConnectionConfig::kDeviceId).value_or("")).isNull());
}

void TestStoredConnection::deviceIdIsCreatedOnceAndKept()
{
    ConnectionConfig config(*m_store);
    const QString first = config.kdsDeviceId();
    const QUuid uuid = QUuid::fromString(first);
    QVERIFY(!uuid.isNull());
    QCOMPARE(uuid.version(), QUuid::Random);
    // Parsing accepts several spellings, so the round trip pins the stored one: lower case,
    // hyphens, no braces.
    QCOMPARE(first, uuid.toString(QUuid::WithoutBraces));
    QCOMPARE(config.kdsDeviceId(), first);
    QVERIFY(waitFor(config.save("http://a", std::nullopt)));
    QCOMPARE(config.kdsDeviceId(), first);
    QVERIFY(waitFor(config.reset()));
    // A save after a reset is where a new id could slip in, as save creates one when none is
    // stored.
    QVERIFY(waitFor(config.save("http://b", std::nullopt)));
    QCOMPARE(config.kdsDeviceId(), first);
}

void TestStoredConnection::saveGroupsKeepsOrderAndEmptyMeansNone()
{
    ConnectionConfig config(*m_store);
    QVERIFY(!config.hasSelectedGroups());
    QVERIFY(waitFor(config.saveGroups({"grill", "hot"})));
    QCOMPARE(config.selectedKdsGroupIds(), QStringList({"grill", "hot"}));
    QVERIFY(config.hasSelectedGroups());
    QVERIFY(waitFor(config.saveGroups({})));
    QVERIFY(m_store->containsKey(ConnectionConfig::kGroupIds)); // stored as an empty list
    // The key is still there, so hasSelectedGroups has to judge by the list's content, not by the
    // key.
    QVERIFY(!config.hasSelectedGroups());
}

void TestStoredConnection::resetKeepsDeviceAndSignIn()
{
    ConnectionConfig config(*m_store);
    SessionStorage session(*m_store);
    QVERIFY(waitFor(config.save("http://a", QStringLiteral("b"))));
    QVERIFY(waitFor(config.saveGroups({"g"})));
    QVERIFY(waitFor(session.markLoggedIn("7", "Aziz", "cook")));
    // Read before the reset, so that an id created afresh by the later call would differ and fail.
    const QString device = config.kdsDeviceId();
    QVERIFY(waitFor(config.reset()));
    QVERIFY(!config.isSetupComplete());
    QVERIFY(!config.branchId());
    QVERIFY(!config.hasSelectedGroups());
    QCOMPARE(config.kdsDeviceId(), device);
    QVERIFY(session.isLoggedIn());
}

void TestStoredConnection::sessionSignInAndOut()
{
    SessionStorage session(*m_store);
    QVERIFY(!session.isLoggedIn());
    QVERIFY(waitFor(session.markLoggedIn("7", "Aziz", "cook")));
    QVERIFY(session.isLoggedIn());
    QCOMPARE(session.userId(), std::optional<QString>("7"));
    QCOMPARE(session.userName(), std::optional<QString>("Aziz"));
    QCOMPARE(m_store->getString(SessionStorage::kUserRole), std::optional<QString>("cook"));
    ConnectionConfig config(*m_store);
    // Gives clear() a connection it must leave alone; this is the reverse of
    // resetKeepsDeviceAndSignIn.
    QVERIFY(waitFor(config.save("http://a", std::nullopt)));
    QVERIFY(waitFor(session.clear()));
    QVERIFY(!session.isLoggedIn());
    QVERIFY(!session.userId());
    QVERIFY(!m_store->containsKey(SessionStorage::kUserRole));
    QVERIFY(config.isSetupComplete()); // the server stays
}

QTEST_GUILESS_MAIN(TestStoredConnection)
#include "tst_stored_connection.moc"
