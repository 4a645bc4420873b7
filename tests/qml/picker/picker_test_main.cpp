/*
 * Gives Qt Quick tests one fixture object that joins a POS simulator to the application's
 * container. Before an engine exists, the setup object starts the simulator from a rewritten copy
 * of the built-in kitchen, adds three orders, and stores the simulator's address, the station
 * groups and a login in the preference store. Each engine then receives the container and the
 * fixture as "fixture". Tests change lines through the board store and look at the outcome in the
 * simulator's own order JSON, so a check covers the trip between the two.
 */
#include "QmlTestEnvironment.h"
#include "PosSimulator.h"
#include "TestSupport.h"

#include "core/l10n/AppLocalizations.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtQuickTest>

// The plugin is linked statically, so it needs this reference; without it the linker may drop the
// QML module's type registration.
Q_IMPORT_QML_PLUGIN(KdsPlugin)

// What the dialogs' Qt Quick tests work on: the POS simulator on 127.0.0.1
// with a few prepared tickets, a stored server and stations, and the ids of
// the tickets and lines the tests open.
class PickerFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap ids READ ids CONSTANT)
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    // QML may read a CONSTANT property once and keep the value, so the map has to be complete
    // before an engine sees the fixture. setUp() fills it in time.
    QVariantMap ids() const { return m_ids; }
    QString screenshotDir() const
    {
        // Without KDS_BINARY_DIR the pictures go under the system's temporary folder. mkpath()
        // creates missing parents and also succeeds when the folder is already there, so repeated
        // reads do no harm.
        const QString dir = qEnvironmentVariable("KDS_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        return dir;
    }

    Q_INVOKABLE bool fileExists(const QString &path) const { return QFile::exists(path); }
    // True once the board store holds every prepared ticket.
    Q_INVOKABLE bool boardReady()
    {
        auto board = m_container->read(kdsNotifierProvider);
        // Three of the six ids name orders; the other three name lines inside "lineOrder".
        // Checking these keys therefore covers all the tickets.
        for (const QString &key : {QStringLiteral("lineOrder"), QStringLiteral("frozenOrder"), QStringLiteral("paidOrder")})
            if (!board->state().findOrder(m_ids.value(key).toString()))
                return false;
        return true;
    }
    // What the board does with a line result: units go to the store as the quantity.
    Q_INVOKABLE void applyLineResult(const QString &itemId, const QString &orderId, const QString &status, int units)
    {
        m_container->read(kdsNotifierProvider)->setItemStatusWire(itemId, orderId, status, units);
    }
    // The ticket's lines on the server: each {id, itemStatus, quantity}.
    Q_INVOKABLE QVariantList serverLines(const QString &orderId) const
    {
        return m_sim->orderJson(orderId).value(QStringLiteral("items")).toArray().toVariantList();
    }
    // A line's status on the server, to check what the opener applied.
    Q_INVOKABLE QString serverItemStatus(const QString &orderId, const QString &itemId) const
    {
        for (const QJsonValue &item : m_sim->orderJson(orderId).value(QStringLiteral("items")).toArray())
            if (item.toObject().value(QStringLiteral("id")).toString() == itemId)
                return item.toObject().value(QStringLiteral("itemStatus")).toString();
        // An order without this line gives an empty string, the same answer as a line that carries
        // no itemStatus.
        return {};
    }

    // Returns false when the built-in kitchen cannot be read, its copy cannot be written or the
    // simulator does not start. The order matters: the orders need a running simulator, the ids
    // come from those orders, and the stored address is known only after the start.
    bool setUp(AppContainer &container, PreferenceStore &store)
    {
        m_container = &container;
        QFile builtIn(QStringLiteral(":/pos-sim/kitchen.json"));
        if (!builtIn.open(QIODevice::ReadOnly))
            return false;
        QJsonObject kitchen = QJsonDocument::fromJson(builtIn.readAll()).object();
        QJsonArray products = kitchen.value(QStringLiteral("products")).toArray();
        // A photo address nothing answers on.
        products.append(QJsonObject{{"id", "p-lost-photo"}, {"name", "Lost photo"}, {"groupId", "hot"}, {"unit", "pcs"},
                                    {"price", 1000}, {"image", "http://127.0.0.1:9/none.png"}});
        kitchen.insert(QStringLiteral("products"), products);
        // The kitchen's own orders are dropped, so the simulator starts with an empty list and the
        // three tickets below are the ones a test meets.
        kitchen.insert(QStringLiteral("orders"), QJsonArray());
        QFile fixture(m_dir.filePath(QStringLiteral("kitchen.json")));
        if (!fixture.open(QIODevice::WriteOnly))
            return false;
        fixture.write(QJsonDocument(kitchen).toJson());
        // Closing flushes the buffered JSON to disk. The simulator is given just the path, so an
        // unflushed file could look cut off to it.
        fixture.close();

        PosSimulatorOptions options;
        options.fixturePath = fixture.fileName();
        m_sim = std::make_unique<PosSimulator>(options);
        QString error;
        if (!m_sim->start(&error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        const auto order = [this](const QJsonObject &spec) { return m_sim->addOrder(spec); };
        // One ticket with three kinds of line: a few pieces (3), a weighed dish (0.45) and a large
        // count (12). The ids "threePieces", "weighed" and "twelvePieces" point at them.
        const QJsonObject lines = order(QJsonObject{
            {"orderType", "DINE_IN"}, {"tableNumber", "12"}, {"placeName", "Terrace"}, {"waiterName", "Madina Yusupova"},
            {"guestCount", 3}, {"ageMinutes", 4},
            {"items", QJsonArray{QJsonObject{{"productId", "p-manti"}, {"quantity", 3}},
                                 QJsonObject{{"productId", "p-steak"}, {"quantity", 1}, {"weight", 0.45}},
                                 QJsonObject{{"productId", "p-plov"}, {"quantity", 12}}}}});
        // The map below picks lines by position, 0 for p-manti, 1 for p-steak and 2 for p-plov. A
        // line inserted in the order above shifts these positions and must be followed there.
        const QJsonArray items = lines.value(QStringLiteral("items")).toArray();
        const QJsonObject frozen = order(QJsonObject{{"orderType", "TAKEAWAY"}, {"ageMinutes", 2},
            {"items", QJsonArray{QJsonObject{{"productId", "p-burger"}, {"quantity", 2}}}}});
        m_sim->freezeOrder(frozen.value("id").toString());
        const QJsonObject paid = order(QJsonObject{{"orderType", "DELIVERY"}, {"ageMinutes", 30},
            {"items", QJsonArray{QJsonObject{{"productId", "p-fries"}, {"quantity", 1}}}}});
        m_sim->payOrder(paid.value("id").toString());
        m_ids = QVariantMap{
            {"lineOrder", lines.value("id").toString()},
            {"threePieces", items.at(0).toObject().value("id").toString()},
            {"weighed", items.at(1).toObject().value("id").toString()},
            {"twelvePieces", items.at(2).toObject().value("id").toString()},
            {"frozenOrder", frozen.value("id").toString()},
            {"paidOrder", paid.value("id").toString()},
        };

        // Each wait runs the event loop until the write is finished, for at most ten seconds,
        // because the engine that comes next builds views over these preferences.
        TestSupport::waitFor(ConnectionConfig(store).save(m_sim->baseUrl(), std::nullopt));
        TestSupport::waitFor(ConnectionConfig(store).saveGroups({"hot", "cold", "grill", "bar"}));
        TestSupport::waitFor(SessionStorage(store).markLoggedIn("e-1", "Aziz", "kitchen"));
        return true;
    }

private:
    // Members are destroyed in reverse order, so the simulator goes before the folder that holds
    // its kitchen file.
    QTemporaryDir m_dir;
    std::unique_ptr<PosSimulator> m_sim;
    AppContainer *m_container = nullptr;
    QVariantMap m_ids;
};

class PickerTestSetup : public QmlTestEnvironment {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        // A fixed language keeps the texts a test looks for independent of the machine's locale.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        // The base class constructor has already built the container and the store, so both can be
        // handed over here. A failure ends the process at once instead of letting each test fail
        // for want of data.
        if (!m_fixture.setUp(container(), store()))
            qFatal("the dialogs' test fixture could not be set up");
    }
    // This slot hides the base class's one, which is not virtual, so the base has to be called
    // explicitly to attach the container to the engine.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestEnvironment::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

private:
    // Destroyed before the base class part, so the container the fixture points to outlives it.
    PickerFixture m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(KDS_QML_TEST_NAME, PickerTestSetup)

#include "picker_test_main.moc"
