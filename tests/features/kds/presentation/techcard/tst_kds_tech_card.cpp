/*
 * Runs the tech card controller against a POS simulator that answers real requests, and checks
 * what the card shows for whole, odd, missing and failing products. The simulator is started once
 * with its built-in kitchen plus one odd dish. Each test then gets its own store, container and
 * controller, with the simulator's address saved as the connection. A test calls openFor, waits in
 * the event loop until loading ends, and reads body, rows and messages. The network runs in real
 * time but the simulator's delays follow the fake clock, so a delayed answer comes only when a
 * test advances it.
 */
#include "FakeScheduler.h"
#include "PosSimulator.h"
#include "TestSupport.h"

#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "features/kds/presentation/techcard/KdsTechCardController.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A dish whose recipe lines miss what they can miss.
QJsonObject oddProduct()
{
    return QJsonDocument::fromJson(R"({
        "id": "p-odd", "name": "Odd dish", "groupId": "hot", "unit": "pcs", "price": 1000,
        "description": "   ",
        "recipe": {"items": [
            {"name": "  ", "ingredientId": "ing-42", "grossQuantity": 1.0, "netQuantity": 2.50, "uom": " g "},
            {"uom": "kg", "netQuantity": -0.5},
            {"name": "Sauce", "grossQuantity": 0.0001, "netQuantity": 250, "semiFinished": true, "uom": "  "}
        ]}
    })").object();
}

} // namespace

class TstKdsTechCard : public QObject {
    Q_OBJECT
private:
    // The simulator uses the clock and the files in dir, so both are declared before it and
    // outlive it. The controller comes last and is destroyed first.
    QTemporaryDir dir;
    FakeScheduler clock;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<PosSimulator> sim;
    std::unique_ptr<KdsTechCardController> card;

    // Gives false after ten seconds of real time. It has to follow openFor, since a card that was
    // never opened is not loading either.
    bool loaded() { return QTest::qWaitFor([this] { return !card->isLoading(); }, 10'000); }
    int productRequests() const
    {
        int n = 0;
        // Counts product requests alone, by the start of their path, so other calls to the
        // simulator do not disturb the numbers.
        for (const SimRequestRecord &r : sim->requestLog())
            n += r.target.startsWith(QLatin1String("/api/v1/kds/products/"));
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile builtIn(QStringLiteral(":/pos-sim/kitchen.json"));
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        QJsonObject kitchen = QJsonDocument::fromJson(builtIn.readAll()).object();
        QJsonArray products = kitchen.value("products").toArray();
        products.append(oddProduct());
        // toArray gave a copy, so the longer array must be put back or the odd dish would never
        // reach the file.
        kitchen.insert("products", products);
        QFile fixture(dir.filePath("kitchen.json"));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(QJsonDocument(kitchen).toJson());
        // Closing writes out what is still buffered, so the simulator reads a complete file.
        fixture.close();

        PosSimulatorOptions options;
        options.fixturePath = fixture.fileName();
        sim = std::make_unique<PosSimulator>(options, clock);
        QString error;
        // A failure here makes Qt Test skip the tests of this class, and the message shows why the
        // simulator did not start.
        QVERIFY2(sim->start(&error), qPrintable(error));
    }

    void init()
    {
        store = PreferenceStore::open(dir.filePath("prefs.json"));
        container = std::make_unique<AppContainer>();
        container->overrideWith(preferenceStoreProvider, borrowHolder(*store));
        container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(clock));
        // Waits until the address is saved, since the controller's requests have to find the
        // simulator there.
        TestSupport::waitFor(ConnectionConfig(*store).save(sim->baseUrl(), std::nullopt));
        card = std::make_unique<KdsTechCardController>();
        card->attach(container.get());
        // The simulator is shared, so an error rate of 100 or a delay of two seconds set by one
        // test would otherwise reach the next, and old requests would be counted.
        sim->clearFaults();
        sim->clearRequestLog();
    }

    void cleanup()
    {
        // The controller works with the container and the container borrows the store, so they go
        // in this order.
        card.reset();
        container.reset();
        store.reset();
    }

    void showsAWholeProduct()
    {
        card->openFor("Osh (Plov)", "p-plov");
        QVERIFY(card->isOpen());
        // The title comes from the caller and is there while the product is still loading.
        QCOMPARE(card->title(), QStringLiteral("Osh (Plov)"));
        QCOMPARE(card->body(), QStringLiteral("loading"));
        QVERIFY(loaded());
        QCOMPARE(card->body(), QStringLiteral("loaded"));
        QCOMPARE(card->rows().size(), 5);
        QCOMPARE(card->rows().first().number, 1);
        QCOMPARE(card->recipeMessageKey(), QString());
        QVERIFY(card->hasDescription());
        // The card gives a full address under the simulator's base URL. photoAddress given a bare
        // path yields an empty URL.
        QCOMPARE(card->photoUrl(), QUrl(sim->baseUrl() + "/media/products/p-plov.svg"));
    }

    void recipeMessages_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<QString>("messageKey");
        // A product with no recipe and one whose recipe has no lines both load well and both give
        // no rows. Only the message key tells them apart.
        QTest::newRow("no recipe") << "p-dimlama" << "kds_tech_card_no_recipe";
        QTest::newRow("recipe without lines") << "p-mastava" << "kds_tech_card_recipe_empty";
    }
    void recipeMessages()
    {
        QFETCH(QString, productId);
        QFETCH(QString, messageKey);
        card->openFor("Dish", productId);
        QVERIFY(loaded());
        QCOMPARE(card->body(), QStringLiteral("loaded"));
        QVERIFY(card->rows().isEmpty());
        QCOMPARE(card->recipeMessageKey(), messageKey);
    }

    void recipeLinesFillTheirGaps()
    {
        card->openFor("Odd dish", "p-odd");
        QVERIFY(loaded());
        const QList<KdsTechCardRow> rows = card->rows();
        QCOMPARE(rows.size(), 3);
        // A blank name falls back to the ingredient id, the unit loses its spaces, and the amounts
        // lose their closing zeros: 1.0 becomes "1" and 2.50 becomes "2.5".
        QCOMPARE(rows[0], (KdsTechCardRow{1, "ing-42", false, "g", "1", "2.5"}));
        // With neither name nor id the name stays empty. The missing gross amount shows as "0",
        // while a negative amount is kept as it is.
        QCOMPARE(rows[1], (KdsTechCardRow{2, "", false, "kg", "0", "-0.5"}));
        // A blank unit becomes a dash, and 0.0001 is too small for the digits shown and reads "0".
        // The closing zero of 250 must stay, as it is not a decimal.
        QCOMPARE(rows[2], (KdsTechCardRow{3, "Sauce", true, "—", "0", "250"}));
        QVERIFY(!card->hasDescription()); // only spaces
        QCOMPARE(card->photoUrl(), QUrl());
    }

    void embeddedPhotoIsNoPhoto()
    {
        card->openFor("Toshkent salati", "p-tashkent-salad");
        QVERIFY(loaded());
        // A picture that cannot be used is no failure: the card loads and just has no photo.
        QCOMPARE(card->body(), QStringLiteral("loaded"));
        QCOMPARE(card->photoUrl(), QUrl());
    }

    void onlyWebPhotoAddressesLoad_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("url");
        // Only http and https addresses with a host pass. The others give an empty URL, which
        // equals the QUrl made from the empty text in the second column.
        QTest::newRow("http") << "http://10.0.0.5/media/a.jpg" << "http://10.0.0.5/media/a.jpg";
        QTest::newRow("https, trimmed") << "  https://cdn.example/a.png " << "https://cdn.example/a.png";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("qrc") << "qrc:/assets/images/login_background.webp" << "";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << "";
        QTest::newRow("ftp") << "ftp://host/a.png" << "";
        QTest::newRow("relative") << "/media/products/a.png" << "";
        // The scheme is right, but three slashes leave the host empty, so the scheme alone does
        // not decide.
        QTest::newRow("no host") << "http:///a.png" << "";
        QTest::newRow("blank") << "   " << "";
    }
    void onlyWebPhotoAddressesLoad()
    {
        QFETCH(QString, image);
        QFETCH(QString, url);
        QCOMPARE(KdsTechCardController::photoAddress(image), QUrl(url));
    }

    void failuresShowOneMessage_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<int>("errorRate");
        // An empty id ends in the same error state as a refused request, not in a card that loads
        // for ever.
        QTest::newRow("empty product id") << "" << 0;
        QTest::newRow("unknown product") << "p-none" << 0;
        QTest::newRow("server error") << "p-plov" << 100;
    }
    void failuresShowOneMessage()
    {
        QFETCH(QString, productId);
        QFETCH(int, errorRate);
        sim->setErrorRate(errorRate);
        card->openFor("Dish", productId);
        QVERIFY(loaded());
        QCOMPARE(card->body(), QStringLiteral("error"));
        // The card stays open to show the error, and there is no recipe message, so the two never
        // stand together.
        QVERIFY(card->isOpen());
        QVERIFY(card->rows().isEmpty());
        QCOMPARE(card->recipeMessageKey(), QString());
    }

    void closingWhileLoadingDropsTheAnswer()
    {
        sim->setResponseDelay(2'000);
        card->openFor("Osh (Plov)", "p-plov");
        // Waits until the request has reached the simulator, so the card is closed while its
        // answer is being held back and not before it was asked for.
        QVERIFY(QTest::qWaitFor([this] { return productRequests() == 1; }, 5'000));
        card->close();
        // Made after close, whose own change is not to be counted. From here on a signal could
        // only come from the late answer.
        QSignalSpy changes(card.get(), &KdsTechCardController::stateChanged);
        // Goes past the delay of 2000, so the held answer is let go.
        clock.advance(2'500);
        // A second card asked later: once its answer is in, the first one's is too.
        KdsTechCardController witness;
        witness.attach(container.get());
        witness.openFor("Osh (Plov)", "p-plov");
        // The second request must have arrived before the clock moves. Its delay would otherwise
        // begin after the last advance, and the answer would never be let go.
        QVERIFY(QTest::qWaitFor([this] { return productRequests() == 2; }, 5'000));
        clock.advance(2'500);
        QVERIFY(QTest::qWaitFor([&witness] { return !witness.isLoading(); }, 10'000));
        QCOMPARE(witness.body(), QStringLiteral("loaded"));
        QCOMPARE(changes.size(), 0);
        QVERIFY(!card->isOpen());
        QCOMPARE(card->rows().size(), 0);
    }

    void everyOpeningLoadsOnce()
    {
        card->openFor("Manti", "p-manti");
        QVERIFY(loaded());
        QCOMPARE(productRequests(), 1);
        QCOMPARE(card->rowItems().size(), card->rows().size()); // redraws read, never reload
        QCOMPARE(productRequests(), 1);
        card->close();
        card->openFor("Manti", "p-manti");
        QCOMPARE(card->body(), QStringLiteral("loading"));
        QVERIFY(loaded());
        // Opening the same product again asks the server again, so the card shows its present
        // state and not a kept copy.
        QCOMPARE(productRequests(), 2);
    }
};

QTEST_MAIN(TstKdsTechCard)
#include "tst_kds_tech_card.moc"
