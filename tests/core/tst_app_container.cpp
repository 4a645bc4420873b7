/*
 * Checks the provider container on two graphs: small integer providers defined here, whose
 * builders count builds and log disposals, and the application's own connection, client and
 * session providers. The small graph reports through globals, so init() has to clear them between
 * tests. The application tests that need a store override preferenceStoreProvider with one in a
 * temporary folder, write through a holder, invalidate and read again. The two tests about late
 * deletion stop between scheduling and deletion, and look at what is still alive at each point.
 */
#include "core/network/ApiClient.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

#include "TestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A small graph of its own: leaf <- middle <- top, counting builds and disposals.
int g_builds = 0;
// Filled by the disposers as they run, so its order is the order of disposal.
QStringList g_disposed;

const Provider<int> leafProvider("leafProvider", [](ProviderRef &ref) {
    ++g_builds;
    ref.onDispose([] { g_disposed.append("leaf"); });
    return std::make_shared<int>(1);
});
const Provider<int> middleProvider("middleProvider", [](ProviderRef &ref) {
    ++g_builds;
    ref.onDispose([] { g_disposed.append("middle"); });
    return std::make_shared<int>(*ref.watch(leafProvider) + 10);
});
// watch() links each provider to the one below, so the values add up along the chain: 1, then 1 +
// 10 = 11, then 11 + 100 = 111.
const Provider<int> topProvider("topProvider", [](ProviderRef &ref) {
    ++g_builds;
    ref.onDispose([] { g_disposed.append("top"); });
    return std::make_shared<int>(*ref.watch(middleProvider) + 100);
});
const Provider<int> readerProvider("readerProvider", [](ProviderRef &ref) {
    ++g_builds;
    return std::make_shared<int>(*ref.read(leafProvider)); // read, not watched
});
// The disposer is registered before the throw, so a failed build still has something to clean up.
const Provider<int> failingProvider("failingProvider", [](ProviderRef &ref) -> std::shared_ptr<int> {
    ref.onDispose([] { g_disposed.append("failing"); });
    throw StateError("not yet");
});

// A holder that reads what it uses up to its own destructor.
class Reader : public QObject {
public:
    Reader(const QString &used, QString *lastRead) : m_used(used), m_lastRead(lastRead) {}
    ~Reader() override { *m_lastRead = m_used; }

private:
    // A reference, not a copy: the string must outlive the Reader, whose destructor still reads
    // it. That is what the holder test relies on.
    const QString &m_used;
    QString *m_lastRead;
};

void runDeferredDeletes()
{
    // Deferred deletes are normally left for a return to the event loop, so the event type is
    // named here to have them delivered at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestAppContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void lazyAndCached();
    void invalidationDropsDependentsFirst();
    void readDoesNotMakeADependency();
    void failedBuildLeavesNothing();
    void storeMustBeOverridden();
    void connectionChangeRebuildsTheClient();
    void signInFollowsInvalidation();
    void laterDeletedHolderKeepsWhatItUsesUntilItIsGone();
    void oldClientKeepsItsSettingsUntilItIsGone();
};

// QtTest calls this before each test function, so the counts below start from zero.
void TestAppContainer::init()
{
    g_builds = 0;
    g_disposed.clear();
}

void TestAppContainer::lazyAndCached()
{
    AppContainer c;
    QCOMPARE(g_builds, 0);
    QVERIFY(!c.isBuilt(topProvider));
    QCOMPARE(*c.read(topProvider), 111);
    QCOMPARE(g_builds, 3);
    QCOMPARE(*c.read(topProvider), 111);
    QCOMPARE(*c.read(leafProvider), 1);
    // Three builds cover the whole chain. The leaf was built on the way to the top, so reading it
    // directly adds none.
    QCOMPARE(g_builds, 3);
}

void TestAppContainer::invalidationDropsDependentsFirst()
{
    AppContainer c;
    (void)c.read(topProvider);
    QSignalSpy spy(&c, &AppContainer::invalidated);
    c.invalidate(leafProvider);
    // Dependents go first, so a disposer can still use what its provider was built from.
    QCOMPARE(g_disposed, QStringList({"top", "middle", "leaf"}));
    // Three values were dropped, but only the provider named in the call is announced.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("leafProvider"));
    QVERIFY(!c.isBuilt(topProvider));
    QCOMPARE(*c.read(topProvider), 111);
    // The next read builds the whole chain again: 3 + 3 = 6.
    QCOMPARE(g_builds, 6);
}

void TestAppContainer::readDoesNotMakeADependency()
{
    AppContainer c;
    (void)c.read(readerProvider);
    c.invalidate(leafProvider);
    QVERIFY(c.isBuilt(readerProvider));
}

void TestAppContainer::failedBuildLeavesNothing()
{
    AppContainer c;
    QVERIFY_THROWS_EXCEPTION(StateError, c.read(failingProvider));
    QVERIFY(!c.isBuilt(failingProvider));
    QCOMPARE(g_disposed, QStringList({"failing"}));
}

void TestAppContainer::storeMustBeOverridden()
{
    AppContainer c;
    // Caught by hand because the message matters: the read asks for the connection config, yet the
    // error must name the store provider beneath it.
    try {
        (void)c.read(connectionConfigProvider);
        QFAIL("read without a store must fail");
    } catch (const ProviderError &e) {
        QVERIFY(e.message().contains("preferenceStoreProvider must be overridden at start-up"));
    }
}

void TestAppContainer::connectionChangeRebuildsTheClient()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    AppContainer c;
    // The container gets the store object, not the pointer that owns it. The store is declared
    // before the container, so it is destroyed after it.
    c.overrideWith(preferenceStoreProvider, borrowHolder(*store));
    QVERIFY(!*c.read(setupCompleteProvider));
    QCOMPARE(c.read(apiClientProvider)->baseUrl(), QString());

    QVERIFY(TestSupport::waitFor(c.read(connectionConfigProvider)->save("http://10.1.1.1:8000", std::nullopt)));
    QVERIFY(!*c.read(setupCompleteProvider)); // holders do not follow writes by themselves
    // Only the config is invalidated; the setup flag and the client change with it because they
    // depend on it.
    c.invalidate(connectionConfigProvider);
    QVERIFY(*c.read(setupCompleteProvider));
    QCOMPARE(c.read(apiClientProvider)->baseUrl(), QString("http://10.1.1.1:8000"));
    QVERIFY(c.isBuilt(preferenceStoreProvider)); // the override stays
}

void TestAppContainer::signInFollowsInvalidation()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    AppContainer c;
    c.overrideWith(preferenceStoreProvider, borrowHolder(*store));
    QVERIFY(!*c.read(authStateProvider));
    QVERIFY(TestSupport::waitFor(c.read(sessionStorageProvider)->markLoggedIn("1", "A", "cook")));
    // The false read above is cached, so the finished sign-in shows only after this.
    c.invalidate(authStateProvider);
    QVERIFY(*c.read(authStateProvider));
}

void TestAppContainer::laterDeletedHolderKeepsWhatItUsesUntilItIsGone()
{
    auto used = std::make_shared<QString>(QStringLiteral("kept"));
    const std::weak_ptr<QString> weakUsed = used;
    QString lastRead;
    bool disposedAtOnce = false;
    // The list in the second argument is kept alive until the Reader is really deleted, while the
    // callback runs as soon as the last reference goes.
    auto holder = laterDeletedHolder(new Reader(*used, &lastRead), {used}, [&](Reader *) { disposedAtOnce = true; });
    const QPointer<Reader> alive = holder.get();
    // Leaves the holder as the only owner of the string, so weakUsed shows exactly how long the
    // holder keeps it.
    used.reset();
    holder.reset(); // the last reference: deletion is only scheduled
    QVERIFY(disposedAtOnce);
    QVERIFY(alive);
    QVERIFY(!weakUsed.expired());
    runDeferredDeletes();
    QVERIFY(!alive);
    QCOMPARE(lastRead, QStringLiteral("kept")); // read in its destructor, before it went
    QVERIFY(weakUsed.expired());
}

// The connection changes while a caller still holds the old client for this
// turn: a request it makes then reads the old settings, which must still be
// there, and is ended when the client goes.
void TestAppContainer::oldClientKeepsItsSettingsUntilItIsGone()
{
    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    AppContainer c;
    c.overrideWith(preferenceStoreProvider, borrowHolder(*store));
    QVERIFY(TestSupport::waitFor(c.read(connectionConfigProvider)->save("http://127.0.0.1:9", std::nullopt)));
    c.invalidate(connectionConfigProvider);
    // Neither the QPointer nor the weak pointer below owns its object, so the test itself does not
    // prolong either life.
    const QPointer<ApiClient> client = c.read(apiClientProvider).get();
    const std::weak_ptr<ConnectionConfig> config = c.read(connectionConfigProvider);

    c.invalidate(connectionConfigProvider);
    QVERIFY(client);
    QVERIFY(!config.expired());
    const QFuture<ApiResponse> late = client->get("/api/v1/kds/orders");
    runDeferredDeletes();
    QVERIFY(!client);
    QVERIFY(config.expired());
    // Destroying the client must finish its open request with a Cancelled error, or the caller
    // would wait forever.
    QVERIFY(late.isFinished());
    const auto error = TestSupport::failureOf<ApiError>(late);
    QVERIFY(error);
    QCOMPARE(error->kind(), ApiErrorKind::Cancelled);
}

QTEST_GUILESS_MAIN(TestAppContainer)
#include "tst_app_container.moc"
