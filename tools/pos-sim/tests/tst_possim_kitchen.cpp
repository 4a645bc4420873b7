// The simulated kitchen's rules, on fake time: PINs, line splitting, how an
// order's status follows its lines, stops, cancellations, leaving the feed,
// the fixture and the seeded generator. Answers are read with the client's
// own wire readers, so a shape the display would refuse fails here.
#include "SimGenerator.h"
#include "SimKitchen.h"

#include "FakeScheduler.h"
#include "features/auth/data/KdsEmployeeDto.h"
#include "features/kds/data/KdsDtos.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Wraps item specs into the order spec that addOrder() takes. The type is not checked here, so a
// test can pass a wrong one on purpose.
QJsonObject spec(QJsonArray items, QString type = QStringLiteral("DINE_IN"))
{
    return QJsonObject{{QStringLiteral("orderType"), type}, {QStringLiteral("items"), items}};
}

// The plain form of an item spec; tests add further keys to the result when they need notes or a
// name.
QJsonObject item(const QString &productId, int quantity = 1)
{
    return QJsonObject{{QStringLiteral("productId"), productId}, {QStringLiteral("quantity"), quantity}};
}

// Without a quantity the key is left out, which asks for the whole line; a given 0 is still sent,
// so that its refusal can be tested.
QJsonObject statusBody(const QString &status, std::optional<int> quantity = std::nullopt)
{
    QJsonObject body{{QStringLiteral("status"), status}};
    if (quantity)
        body.insert(QStringLiteral("quantity"), *quantity);
    return body;
}

} // namespace

// Each test starts with kitchen(), which replaces the simulator, then drives it through its public
// calls and reads the answers back through the client's DTOs. The other helpers use m_kitchen
// directly and need kitchen() to have run. Functions ending in _data supply the rows that Qt Test
// feeds to the test of the same name.
class TestPosSimKitchen : public QObject {
    Q_OBJECT

private:
    // Declared before m_kitchen so that it is destroyed after the kitchen built on it. One clock
    // serves the whole run and is not set back between tests, so tests compare times with each
    // other and not with fixed dates.
    FakeScheduler m_clock;
    std::unique_ptr<SimKitchen> m_kitchen;

    // A fresh kitchen with the built-in fixture but no opening orders.
    SimKitchen &kitchen()
    {
        // Destroys the previous kitchen, so references and spies taken from it must not be used
        // after this call.
        m_kitchen = std::make_unique<SimKitchen>(m_clock);
        QJsonObject fixture = QJsonDocument::fromJson(simBuiltInFixture()).object();
        // With the opening orders gone the feed starts empty, and tests can compare it with
        // exactly the orders they added.
        fixture.remove(QStringLiteral("orders"));
        QString error;
        // A broken fixture ends the whole run, because without a menu the later tests would fail
        // for misleading reasons.
        if (!m_kitchen->loadFixture(QJsonDocument(fixture).toJson(), &error))
            qFatal("fixture: %s", qPrintable(error));
        return *m_kitchen;
    }

    // Adds an order that must be accepted and returns its id. A refusal aborts the run, so tests
    // of bad specs call the kitchen's own addOrder() instead.
    QString addOrder(const QJsonObject &s)
    {
        const SimReply reply = m_kitchen->addOrder(s);
        if (reply.status != 201)
            qFatal("addOrder failed: %s", QJsonDocument(reply.body.toObject()).toJson().constData());
        return reply.body.toObject().value(QLatin1String("id")).toString();
    }

    // Reads one order as a screen at the given stations would. The pointer from order() is used
    // unchecked, so the id must still be known to the kitchen; being out of the feed does not
    // matter.
    KdsOrderDto orderDto(const QString &id, const QStringList &groups = {})
    {
        return KdsOrderDto::fromJson(m_kitchen->orderJson(*m_kitchen->order(id), groups));
    }

    // Ids in the order the feed lists them; tests compare whole lists, so the sequence is checked
    // along with the contents.
    QStringList feedIds(const QStringList &groups = {})
    {
        QStringList ids;
        for (const KdsOrderDto &o : KdsFeedDto::fromJson(m_kitchen->feed(groups).body).orders)
            ids.append(o.id);
        return ids;
    }

private Q_SLOTS:
    void fixtureHasARealisticKitchen()
    {
        SimKitchen &k = kitchen();
        const QList<QJsonObject> groups = kdsGroupsFromJson(k.fixture().groups().body);
        QCOMPARE(groups.size(), 4);
        // Colours must be "#" and six upper-case hex digits; the group's id is printed on failure
        // to show which one is wrong.
        for (const QJsonObject &g : groups)
            QVERIFY2(QRegularExpression(QStringLiteral("^#[0-9A-F]{6}$")).match(g.value(QLatin1String("color")).toString()).hasMatch(),
                     qPrintable(g.value(QLatin1String("id")).toString()));
        const QJsonArray products = k.fixture().json().value(QLatin1String("products")).toArray();
        QVERIFY(products.size() >= 28);
        int weighed = 0;
        // The comparison adds 1 or 0, so this counts the products sold by weight.
        for (const QJsonValue &p : products)
            weighed += p.toObject().value(QLatin1String("unit")).toString() == QLatin1String("kg");
        QVERIFY(weighed >= 2);
        QCOMPARE(k.fixture().json().value(QLatin1String("combos")).toArray().size(), 2);

        int cooks = 0, waiters = 0, inactive = 0;
        for (const QJsonValue &e : k.fixture().employees().body.toArray()) {
            const KdsEmployeeDto dto = KdsEmployeeDto::fromJson(e);
            // An inactive cook is left out here and counted separately below, so 3 cooks and 1
            // inactive employee do not overlap.
            cooks += dto.isKitchen() && dto.isActive;
            waiters += dto.role == QLatin1String("waiter");
            inactive += !dto.isActive;
            // The stored hash of a PIN must not go out with the employee list.
            QVERIFY(!e.toObject().contains(QLatin1String("pinSha256")));
        }
        QCOMPARE(cooks, 3);
        QCOMPARE(waiters, 1);
        QCOMPARE(inactive, 1);

        const KdsTargetsDto targets = KdsFeedDto::fromJson(k.feed({}).body).targets;
        QCOMPARE(targets.dineIn, 20);
        QCOMPARE(targets.takeaway, 12);
        QCOMPARE(targets.delivery, 25);
    }

    void products_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<bool>("hasPhoto");
        // Both -1 and 0 are needed: the first expects no recipe at all, the second a recipe whose
        // list is empty.
        QTest::addColumn<int>("recipeLines"); // -1 = no recipe
        QTest::addColumn<bool>("hasSemiFinished");
        QTest::newRow("recipe with a semi-finished line") << "p-plov" << true << 5 << true;
        QTest::newRow("empty recipe") << "p-mastava" << true << 0 << false;
        QTest::newRow("no recipe, no photo") << "p-dimlama" << false << -1 << false;
        QTest::newRow("embedded image is not a photo") << "p-tashkent-salad" << false << -1 << false;
    }

    void products()
    {
        QFETCH(QString, productId);
        QFETCH(bool, hasPhoto);
        QFETCH(int, recipeLines);
        QFETCH(bool, hasSemiFinished);
        SimKitchen &k = kitchen();
        // The second argument is the base address that the photo link is built on; the value only
        // has to come back in the link, as nothing connects to it.
        const SimReply reply = k.fixture().product(productId, QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(reply.status, 200);
        const KdsProductDto dto = KdsProductDto::fromJson(reply.body);
        QCOMPARE(dto.image.has_value(), hasPhoto);
        if (hasPhoto)
            QCOMPARE(*dto.image, QStringLiteral("http://127.0.0.1:9/media/products/%1.svg").arg(productId));
        // A row with 0 lines still demands a recipe, and one with -1 demands that it is absent.
        QCOMPARE(dto.recipe.has_value(), recipeLines >= 0);
        if (dto.recipe) {
            QCOMPARE(dto.recipe->items.size(), recipeLines);
            bool semi = false;
            for (const KdsRecipeItemDto &r : dto.recipe->items) {
                // The gross amount includes what is lost in preparation, so it may equal the net
                // amount but not fall below it.
                QVERIFY(r.grossQuantity >= r.netQuantity);
                semi = semi || r.semiFinished;
            }
            QCOMPARE(semi, hasSemiFinished);
        }
        // The image request has to agree with the product answer: 200 where a photo link was
        // given, 404 where none was.
        QCOMPARE(k.fixture().productImage(productId).status, hasPhoto ? 200 : 404);
        QCOMPARE(k.fixture().product(QStringLiteral("p-nothing"), {}).status, 404);
    }

    void verifyPin_data()
    {
        // The body is a JSON value rather than a PIN string, so that rows can send an object with
        // no PIN or a PIN of the wrong type.
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("role");
        // Leaves "employeeId" out when none is picked, so those rows cover a request that lacks
        // the key.
        auto pin = [](const QString &p, const QString &employeeId = {}) {
            QJsonObject o{{QStringLiteral("pin"), p}};
            if (!employeeId.isEmpty())
                o.insert(QStringLiteral("employeeId"), employeeId);
            return QJsonValue(o);
        };
        QTest::newRow("a cook's own PIN") << pin("1234") << 200 << "" << "e-1" << "kitchen";
        // The next three rows use one PIN shared by several employees: alone it is ambiguous and
        // gives 409, with a matching employee picked it gives 200, and with another cook picked
        // 401.
        QTest::newRow("a shared PIN") << pin("5678") << 409 << "pin_ambiguous" << "" << "";
        QTest::newRow("a shared PIN with the cook picked") << pin("5678", "e-3") << 200 << "" << "e-3" << "kitchen";
        QTest::newRow("a PIN with another cook picked") << pin("5678", "e-1") << 401 << "pin_invalid" << "" << "";
        QTest::newRow("a waiter's PIN") << pin("4321") << 200 << "" << "e-4" << "waiter";
        // An inactive cook gets the same answer as a wrong PIN, so the reply does not reveal that
        // the PIN exists.
        QTest::newRow("an inactive cook's PIN") << pin("9999") << 401 << "pin_invalid" << "" << "";
        QTest::newRow("a wrong PIN") << pin("0000") << 401 << "pin_invalid" << "" << "";
        // A missing or numeric PIN is a malformed request and gives 400, unlike a well-formed PIN
        // that matches nobody, which gives 401.
        QTest::newRow("no PIN") << QJsonValue(QJsonObject{}) << 400 << "bad_request" << "" << "";
        QTest::newRow("a numeric PIN") << QJsonValue(QJsonObject{{"pin", 1234}}) << 400 << "bad_request" << "" << "";
    }

    void verifyPin()
    {
        QFETCH(QJsonValue, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, userId);
        QFETCH(QString, role);
        const SimReply reply = kitchen().fixture().verifyPin(body);
        QCOMPARE(reply.status, status);
        const QJsonObject answer = reply.body.toObject();
        // A success is read through the employee DTO; a failure must carry a readable "detail"
        // along with the expected code.
        if (status == 200) {
            const KdsEmployeeDto user = KdsEmployeeDto::fromJson(answer.value(QLatin1String("user")));
            QCOMPARE(user.id, userId);
            QCOMPARE(user.role, role);
        } else {
            QVERIFY(answer.value(QLatin1String("detail")).isString());
            QCOMPARE(answer.value(QLatin1String("code")).toString(), code);
        }
    }

    void lineSplitting_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<int>("ordered");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("lines");       // lines of the order afterwards
        QTest::addColumn<int>("answerQty");   // pieces of the answered line
        QTest::addColumn<int>("restQty");     // pieces left behind (when split)
        // Moving 2 of 5 pieces gives two lines: the answered one with 2 and the one left behind
        // with 3.
        QTest::newRow("some pieces split off") << "p-manti" << 5 << 2 << 2 << 2 << 3;
        QTest::newRow("all pieces move the line") << "p-manti" << 5 << 5 << 1 << 5 << 0;
        // Asking for 7 of 3 pieces is not an error: the amount is held to the line's 3, and no
        // empty line is left behind.
        QTest::newRow("more than the line moves the line") << "p-manti" << 3 << 7 << 1 << 3 << 0;
        QTest::newRow("a weighed line moves whole") << "p-steak" << 1 << 1 << 1 << 1 << 0;
    }

    void lineSplitting()
    {
        QFETCH(QString, productId);
        QFETCH(int, ordered);
        QFETCH(int, moved);
        QFETCH(int, lines);
        QFETCH(int, answerQty);
        QFETCH(int, restQty);
        kitchen();
        const QString id = addOrder(spec({item(productId, ordered)}));
        // Taken before the update, to show afterwards which of the two lines kept the old id.
        const QString lineId = orderDto(id).items.first().id;
        const SimReply reply = m_kitchen->updateItemStatus(id, lineId, statusBody(QStringLiteral("READY"), moved));
        QCOMPARE(reply.status, 200);
        const KdsItemStatusResultDto result = KdsItemStatusResultDto::fromJson(reply.body);
        QCOMPARE(result.itemStatus, QStringLiteral("READY"));
        QVERIFY(result.item);
        QCOMPARE(result.item->quantity, answerQty);
        // Making a line READY brings its ready pieces up to its full quantity, not just its
        // status.
        QCOMPARE(result.item->readyQuantity, answerQty);

        const KdsOrderDto after = orderDto(id);
        QCOMPARE(after.items.size(), lines);
        // After a split the pieces left behind keep the old id, place and status, while the moved
        // ones form a new line at the end. One PENDING and one READY line make the order
        // IN_PROGRESS.
        if (lines == 2) {
            QCOMPARE(after.items.at(0).id, lineId);
            QCOMPARE(after.items.at(0).quantity, restQty);
            QCOMPARE(after.items.at(0).itemStatus, QStringLiteral("PENDING"));
            QCOMPARE(after.items.at(1).id, result.item->id);
            QCOMPARE(after.status, QStringLiteral("IN_PROGRESS"));
        } else {
            // When the whole line moves it keeps its id, and as the order's single line it makes
            // the order READY.
            QCOMPARE(result.item->id, lineId);
            QCOMPARE(after.status, QStringLiteral("READY"));
            QVERIFY(after.allFiredReady);
        }
    }

    void itemStatusRejects_data()
    {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("lineId");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // An empty order or line id in a row means the real one, filled in by the test, so each
        // row names just the part that is wrong.
        QTest::newRow("unknown order") << "ord-x" << "" << statusBody("COOKING") << 404;
        QTest::newRow("unknown line") << "" << "ln-x" << statusBody("COOKING") << 404;
        QTest::newRow("unknown status") << "" << "" << statusBody("DONE") << 400;
        // Zero is refused and not read as "the whole line"; leaving the key out is the way to ask
        // for that.
        QTest::newRow("zero pieces") << "" << "" << statusBody("COOKING", 0) << 400;
        // A number sent as text is refused too, not converted.
        QTest::newRow("pieces as text") << "" << ""
                                        << QJsonObject{{"status", "COOKING"}, {"quantity", "2"}} << 400;
    }

    void itemStatusRejects()
    {
        QFETCH(QString, orderId);
        QFETCH(QString, lineId);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        kitchen();
        const QString id = addOrder(spec({item("p-manti", 3)}));
        const KdsOrderDto before = orderDto(id);
        const SimReply reply = m_kitchen->updateItemStatus(orderId.isEmpty() ? id : orderId,
                                                           lineId.isEmpty() ? before.items.first().id : lineId, body);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.body.toObject().value(QLatin1String("detail")).isString());
        // Comparing the whole DTO shows that a refused request left no trace, in the version
        // either.
        QCOMPARE(orderDto(id), before);
    }

    void orderStatusFollowsItsLines()
    {
        kitchen();
        // Connected before the order is added, so that "order.created" is caught as well. Each
        // takeFirst() below removes the event it checks and leaves the spy ready for the next.
        QSignalSpy events(m_kitchen.get(), &SimKitchen::changed);
        const QString id = addOrder(spec({item("p-plov", 2), item("p-achichuk", 1)}));
        QCOMPARE(events.takeFirst().at(0).toString(), QStringLiteral("order.created"));
        KdsOrderDto o = orderDto(id);
        QCOMPARE(o.status, QStringLiteral("NEW"));
        // Later versions are compared with this one, so the test does not depend on the number an
        // order starts with.
        const int v0 = o.version;

        m_kitchen->updateItemStatus(id, o.items.at(0).id, statusBody("COOKING"));
        QCOMPARE(orderDto(id).status, QStringLiteral("IN_PROGRESS"));
        QCOMPARE(orderDto(id).version, v0 + 1);
        QCOMPARE(events.takeFirst().at(0).toString(), QStringLiteral("order.updated"));

        // The same status again changes nothing and says nothing.
        m_kitchen->updateItemStatus(id, o.items.at(0).id, statusBody("COOKING"));
        QCOMPARE(orderDto(id).version, v0 + 1);
        QVERIFY(events.isEmpty());

        m_kitchen->updateItemStatus(id, o.items.at(0).id, statusBody("READY"));
        m_kitchen->updateItemStatus(id, o.items.at(1).id, statusBody("READY"));
        o = orderDto(id);
        QCOMPARE(o.status, QStringLiteral("READY"));
        QVERIFY(o.allFiredReady);
        // Three real changes: the first line to COOKING, then to READY, and the second line to
        // READY. The repeated COOKING added nothing.
        QCOMPARE(o.version, v0 + 3);

        // A late addition is fired later and reopens the ticket.
        m_clock.advance(90'000);
        QCOMPARE(m_kitchen->addLine(id, item("p-green-tea")).status, 201);
        o = orderDto(id);
        QCOMPARE(o.items.size(), 3);
        QVERIFY(o.items.last().firedAt > o.firedAt);
        // Measured from the late line back to the order's firing time, hence the minus: the clock
        // moved 90 seconds between the two.
        QCOMPARE(o.items.last().firedAt->secsTo(o.firedAt), -90);
        // The new line is PENDING beside two READY ones, so the order goes back from READY to
        // IN_PROGRESS.
        QCOMPARE(o.status, QStringLiteral("IN_PROGRESS"));
        QVERIFY(!o.allFiredReady);
    }

    void otherStationsLinesAreRoutedOther()
    {
        kitchen();
        const QString mixed = addOrder(spec({item("p-plov"), item("p-green-tea")}));
        const QString barOnly = addOrder(spec({item("p-ayran")}));
        // The hot station does not see the order made up of a bar drink alone, the bar sees both,
        // and an empty selection means no filter.
        QCOMPARE(feedIds({"hot"}), QStringList{mixed});
        QCOMPARE(feedIds({"bar"}), (QStringList{mixed, barOnly}));
        QCOMPARE(feedIds({}), (QStringList{mixed, barOnly}));
        const KdsOrderDto o = KdsFeedDto::fromJson(m_kitchen->feed({"hot"}).body).orders.first();
        QCOMPARE(o.items.at(0).routing, QStringLiteral("mine"));
        // The filter works on orders, not on lines: the bar's line still comes along in the hot
        // station's feed, marked "other".
        QCOMPARE(o.items.at(1).routing, QStringLiteral("other"));
        QCOMPARE(m_kitchen->feed({"hot"}).body.toObject().value("selectedGroupIds").toArray(), QJsonArray{"hot"});
    }

    void bumpWalksTheTicketToServed()
    {
        kitchen();
        const QString id = addOrder(spec({item("p-plov"), item("p-green-tea")}));
        // The first press on a NEW order starts it; the same call below, on an order already
        // cooking, plates the station's lines.
        QCOMPARE(KdsOrderDto::fromJson(m_kitchen->bump(id, {"hot"}).body).status, QStringLiteral("IN_PROGRESS"));

        // Cooking: this station's lines are plated, the bar's line waits.
        KdsOrderDto o = KdsOrderDto::fromJson(m_kitchen->bump(id, {"hot"}).body);
        QCOMPARE(o.items.at(0).itemStatus, QStringLiteral("READY"));
        QCOMPARE(o.items.at(1).itemStatus, QStringLiteral("PENDING"));
        QCOMPARE(o.status, QStringLiteral("IN_PROGRESS"));

        // The bar's line is still PENDING, yet one press is enough to make it READY, because the
        // order as a whole is already IN_PROGRESS. With no line left to wait for, the order turns
        // READY.
        o = KdsOrderDto::fromJson(m_kitchen->bump(id, {"bar"}).body);
        QCOMPARE(o.status, QStringLiteral("READY"));

        // Created only now, so the events of the earlier presses are not in it and the first one
        // seen is that of serving.
        QSignalSpy events(m_kitchen.get(), &SimKitchen::changed);
        QCOMPARE(m_kitchen->bump(id, {}).status, 200);
        QCOMPARE(events.takeFirst().at(0).toString(), QStringLiteral("order.served"));
        QVERIFY(feedIds().isEmpty());
        // A served order leaves the feed at once but can still be looked up until kServedForgetMs
        // has passed; from then on requests for it get 404.
        QVERIFY(m_kitchen->order(id));
        m_clock.advance(SimKitchen::kServedForgetMs);
        QVERIFY(!m_kitchen->order(id));
        QCOMPARE(m_kitchen->bump(id, {}).status, 404);
    }

    void recall_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("orderStatus");
        QTest::addColumn<QString>("lineStatus");
        QTest::newRow("confirmed") << "confirmed" << 200 << "NEW" << "PENDING";
        QTest::newRow("preparing") << "preparing" << 200 << "IN_PROGRESS" << "COOKING";
        QTest::newRow("ready") << "ready" << 200 << "READY" << "READY";
        // Cancelling changes the order's status and leaves the line as it was, here READY.
        QTest::newRow("cancelled") << "cancelled" << 200 << "CANCELLED" << "READY";
        // An unknown target is refused and the order stays READY, as the test set it up.
        QTest::newRow("unknown") << "done" << 400 << "READY" << "READY";
    }

    void recall()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QString, orderStatus);
        QFETCH(QString, lineStatus);
        kitchen();
        const QString id = addOrder(spec({item("p-plov", 2)}));
        // Moves the order to READY first, so that each row starts from the same state and the
        // backward steps have something to undo.
        m_kitchen->recall(id, {}, QStringLiteral("ready"));
        const SimReply reply = m_kitchen->recall(id, {"hot"}, target);
        QCOMPARE(reply.status, status);
        const KdsOrderDto o = orderDto(id);
        QCOMPARE(o.status, orderStatus);
        QCOMPARE(o.items.first().itemStatus, lineStatus);
        // The answer must match the order as written for the station that asked, routing included.
        if (status == 200)
            QCOMPARE(KdsOrderDto::fromJson(reply.body), KdsOrderDto::fromJson(m_kitchen->orderJson(*m_kitchen->order(id), {"hot"})));
    }

    void cancelledByTheKitchenLeavesAfterAWhile()
    {
        kitchen();
        const QString id = addOrder(spec({item("p-plov")}));
        m_kitchen->recall(id, {}, QStringLiteral("cancelled"));
        // One millisecond before the limit the order is still listed; the single step below
        // reaches the limit exactly, which removes it and announces it.
        m_clock.advance(SimKitchen::kCancelledListedMs - 1);
        QCOMPARE(feedIds(), QStringList{id});
        QSignalSpy events(m_kitchen.get(), &SimKitchen::changed);
        m_clock.advance(1);
        QVERIFY(feedIds().isEmpty());
        QCOMPARE(events.takeFirst().at(0).toString(), QStringLiteral("order.removed"));
    }

    void recallKeepsACancelledTicket()
    {
        kitchen();
        const QString id = addOrder(spec({item("p-plov")}));
        m_kitchen->recall(id, {}, QStringLiteral("cancelled"));
        // Bringing the order back must also call off its removal. Waiting twice the listing time
        // would show a leftover timer taking it out of the feed.
        m_kitchen->recall(id, {}, QStringLiteral("preparing"));
        m_clock.advance(SimKitchen::kCancelledListedMs * 2);
        QCOMPARE(feedIds(), QStringList{id});
        QCOMPARE(orderDto(id).status, QStringLiteral("IN_PROGRESS"));
    }

    void aStopStaysUntilAcknowledged()
    {
        kitchen();
        const QString id = addOrder(spec({item("p-plov", 2), item("p-lagman")}));
        // With no line id and a quantity of 0 the POS cancels the whole order: both lines become
        // cancellations, the first for its full 2 pieces, and the order is stopped.
        QCOMPARE(m_kitchen->cancel(id, {}, 0, QStringLiteral("Mijoz ketdi")).status, 200);
        KdsOrderDto o = orderDto(id);
        QCOMPARE(o.status, QStringLiteral("CANCELLED"));
        QVERIFY(o.stop);
        QCOMPARE(o.stopReason, QStringLiteral("Mijoz ketdi"));
        QCOMPARE(o.cancellations.size(), 2);
        QCOMPARE(o.cancellations.first().amount, 2.0);

        // Ten times the listing period passes, to show that an unread stop outlasts the limit that
        // removes an order cancelled by the kitchen.
        m_clock.advance(SimKitchen::kCancelledListedMs * 10);
        QCOMPARE(feedIds(), QStringList{id});

        // A ticket the POS cancelled cannot be brought back by the kitchen.
        QCOMPARE(m_kitchen->recall(id, {}, QStringLiteral("preparing")).status, 409);

        QCOMPARE(m_kitchen->ackStop(id).status, 200);
        QVERIFY(!orderDto(id).stop);
        // The stop and the cancellations are acknowledged separately, so the test clears them all
        // before it waits for the order to leave.
        for (const KdsCancellationDto &c : o.cancellations)
            m_kitchen->ackCancellation(c.id, QJsonObject{});
        m_clock.advance(SimKitchen::kCancelledListedMs);
        QVERIFY(feedIds().isEmpty());
    }

    // A stop the POS put on an order it did not cancel: once the kitchen
    // acknowledges it, the order leaves the kitchen and never comes back.
    void anAcknowledgedStopLetsTheOrderGo()
    {
        kitchen();
        const QString id = addOrder(spec({item("p-plov"), item("p-lagman")}));
        // A second order that must stay listed throughout, which shows that the acknowledgement
        // removes one order and does not empty the feed.
        const QString other = addOrder(spec({item("p-plov")}));
        QCOMPARE(m_kitchen->stopOrder(id, QStringLiteral("Mijoz ketdi")).status, 200);
        QCOMPARE(feedIds(), (QStringList{id, other}));

        QSignalSpy events(m_kitchen.get(), &SimKitchen::changed);
        QCOMPARE(m_kitchen->ackStop(id).status, 200);
        QCOMPARE(feedIds(), QStringList{other});
        // Exactly one event: the order's removal is announced without an extra "order.updated" for
        // the cleared stop.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().at(0).toString(), QStringLiteral("order.removed"));
        // Another screen acknowledging it too is no error and changes nothing.
        QCOMPARE(m_kitchen->ackStop(id).status, 200);
        QCOMPARE(events.size(), 1);

        // Nothing the kitchen or the POS does brings it back.
        QCOMPARE(m_kitchen->recall(id, {}, QStringLiteral("preparing")).status, 404);
        QCOMPARE(m_kitchen->bump(id, {}).status, 404);
        QCOMPARE(m_kitchen->addLine(id, item("p-juice")).status, 404);
        // The bulk call reports the missing order inside its results, so the 404 is read from
        // there and not from the reply itself.
        const QJsonArray bulk = m_kitchen->bulkStatus({}, QJsonObject{{"orderIds", QJsonArray{id}}, {"targetStatus", "ready"}})
                                    .body.toObject().value("results").toArray();
        QCOMPARE(bulk.first().toObject().value("statusCode").toInt(), 404);
        m_clock.advance(SimKitchen::kCancelledListedMs * 2);
        QCOMPARE(feedIds(), QStringList{other});
        // The order was hidden from the moment of the acknowledgement but stayed in memory; after
        // this time it is gone altogether.
        m_clock.advance(SimKitchen::kServedForgetMs);
        QVERIFY(!m_kitchen->order(id));
    }

    void cancellationsAreListedUntilAcknowledged()
    {
        kitchen();
        const QString id = addOrder(spec({item("p-manti", 5), item("p-steak")}));
        const KdsOrderDto before = orderDto(id);
        // Cancelling 2 of 5 pieces leaves the line with 3. The next call passes 0, which means the
        // whole line, so the steak disappears from the items.
        QCOMPARE(m_kitchen->cancel(id, before.items.at(0).id, 2, QStringLiteral("Xato")).status, 200);
        QCOMPARE(m_kitchen->cancel(id, before.items.at(1).id, 0, {}).status, 200);
        KdsOrderDto o = orderDto(id);
        QCOMPARE(o.items.size(), 1);
        QCOMPARE(o.items.first().quantity, 3);
        QCOMPARE(o.cancellations.size(), 2);
        QCOMPARE(o.cancellations.at(0).quantity, 2);
        QCOMPARE(o.cancellations.at(0).unit, QStringLiteral("pcs"));
        QCOMPARE(o.cancellations.at(1).unit, QStringLiteral("kg"));
        // A weighed line records its cancelled weight, which a count of pieces could not express.
        QVERIFY(o.cancellations.at(1).weight.value_or(0) > 0);
        QVERIFY(!o.cancellations.at(0).acknowledgedAt);

        // Moves the clock away from the time of cancelling, so the check below proves that the
        // time of acknowledging is stored.
        m_clock.advance(5'000);
        const SimReply ack = m_kitchen->ackCancellation(o.cancellations.at(0).id, QJsonObject{{"employeeId", "e-1"}});
        QCOMPARE(ack.status, 200);
        const QDateTime at = QDateTime::fromString(ack.body.toObject().value("acknowledgedAt").toString(), Qt::ISODateWithMs);
        QCOMPARE(at, m_clock.now());
        m_clock.advance(5'000);
        // Acknowledging again keeps the first time.
        QCOMPARE(m_kitchen->ackCancellation(o.cancellations.at(0).id, QJsonObject{}).body, ack.body);
        QCOMPARE(orderDto(id).cancellations.at(0).acknowledgedAt, at.toLocalTime());
        QCOMPARE(m_kitchen->ackCancellation(QStringLiteral("cn-x"), QJsonObject{}).status, 404);
        // The cancellation exists, so this 400 comes from the body being text instead of an
        // object.
        QCOMPARE(m_kitchen->ackCancellation(o.cancellations.at(1).id, QJsonValue(QStringLiteral("x"))).status, 400);
    }

    void bulkStatusAnswersPerOrder()
    {
        kitchen();
        const QString a = addOrder(spec({item("p-plov")}));
        const QString b = addOrder(spec({item("p-plov")}));
        // Cancelled by the POS, so the bulk request cannot bring this one to READY and reports 409
        // for it.
        m_kitchen->cancel(b, {}, 0, {});
        const SimReply reply = m_kitchen->bulkStatus({"hot"}, QJsonObject{{"orderIds", QJsonArray{a, b, "ord-x"}},
                                                                            {"targetStatus", "ready"}});
        // The reply is 200 although two of the three orders fail; success or failure is told per
        // order, in the sequence the ids were given.
        QCOMPARE(reply.status, 200);
        const BulkStatusResultDto result = BulkStatusResultDto::fromJson(reply.body);
        QCOMPARE(result.results.size(), 3);
        QVERIFY(result.results.at(0).ok);
        QVERIFY(!result.results.at(1).ok);
        QVERIFY(!result.results.at(2).ok);
        const QJsonArray raw = reply.body.toObject().value("results").toArray();
        QCOMPARE(raw.at(1).toObject().value("statusCode").toInt(), 409);
        QVERIFY(raw.at(2).toObject().value("error").isString());
        QCOMPARE(orderDto(a).status, QStringLiteral("READY"));
        // An "orderIds" that is not an array spoils the whole request, so here the reply itself is
        // 400.
        QCOMPARE(m_kitchen->bulkStatus({}, QJsonObject{{"orderIds", "a"}}).status, 400);
    }

    void frozenAndPaidAreFlags()
    {
        kitchen();
        const QString id = addOrder(spec({item("p-plov")}));
        // Both are set on the same order, to show that the second leaves the first in place.
        m_kitchen->setFrozen(id, true);
        m_kitchen->setPaid(id, true);
        const KdsOrderDto o = orderDto(id);
        QVERIFY(o.frozen);
        QVERIFY(o.paid);
    }

    void addOrderRejectsBadSpecs_data()
    {
        QTest::addColumn<QJsonObject>("spec");
        QTest::newRow("no lines") << QJsonObject{{"orderType", "DINE_IN"}};
        QTest::newRow("unknown product") << spec({item("p-nothing")});
        QTest::newRow("unknown service mode") << spec({item("p-plov")}, "DRIVE_IN");
        // This row and the next use a product that exists, so the variant or the option is the one
        // thing to refuse.
        QTest::newRow("unknown variant") << spec({QJsonObject{{"productId", "p-plov"}, {"variantId", "v-x"}}});
        QTest::newRow("unknown option") << spec({QJsonObject{{"productId", "p-plov"}, {"modifiers", QJsonArray{"o-x"}}}});
        QTest::newRow("unknown set menu") << spec({QJsonObject{{"comboId", "c-x"}}});
    }

    void addOrderRejectsBadSpecs()
    {
        // Within this test the fetched variable hides the helper function of the same name.
        QFETCH(QJsonObject, spec);
        kitchen();
        const SimReply reply = m_kitchen->addOrder(spec);
        QCOMPARE(reply.status, 400);
        // A refused spec must not leave a partly built order in the feed.
        QVERIFY(feedIds().isEmpty());
    }

    void aPlatformsOwnDishNameIsKept()
    {
        kitchen();
        QJsonObject line = item("p-lagman", 1);
        line.insert("productName", QStringLiteral("Lagman 🍜"));
        line.insert("notes", QStringLiteral("🌶️ Extra spicy"));
        // The second item has no name of its own, so it shows the fallback to the menu's name next
        // to the kept one.
        const QString id = addOrder(spec({line, item("p-plov", 1)}));
        const KdsOrderDto dto = orderDto(id);
        QCOMPARE(dto.items.at(0).productName, QStringLiteral("Lagman 🍜"));
        QCOMPARE(dto.items.at(0).notes.value_or(QString()), QStringLiteral("🌶️ Extra spicy"));
        QVERIFY(!dto.items.at(1).productName.isEmpty());
        QVERIFY(dto.items.at(1).productName != dto.items.at(0).productName); // the menu's own name
    }

    void openingOrdersShowEveryShapeOfLine()
    {
        SimKitchen &k = kitchen();
        // kitchen() loaded the fixture without its opening orders, so it is loaded again in full,
        // and reset() then puts those orders on the feed.
        k.loadFixture(simBuiltInFixture());
        k.reset();
        const KdsFeedDto feed = KdsFeedDto::fromJson(k.feed({}).body);
        QCOMPARE(feed.orders.size(), 5);
        bool weighed = false, combo = false, variant = false, modifier = false, unfired = false;
        QSet<QString> types;
        for (const KdsOrderDto &o : feed.orders) {
            types.insert(o.orderType);
            for (const KdsOrderItemDto &l : o.items) {
                weighed = weighed || (l.unit == QLatin1String("kg") && l.firedWeight);
                combo = combo || l.comboInstanceId.has_value();
                variant = variant || l.variantName.has_value();
                modifier = modifier || !l.modifiers.isEmpty();
                // More ordered than fired: part of the line, or all of it, is still held back from
                // the kitchen.
                unfired = unfired || l.orderedQuantity > l.quantity;
            }
        }
        // The shapes may be spread over the five orders; it is enough that each occurs once
        // somewhere.
        QVERIFY(weighed && combo && variant && modifier && unfired);
        QCOMPARE(types.size(), 3);
    }

    void generatorIsSeeded()
    {
        // Builds a new kitchen for each run, so ids start over, and does not advance the clock, so
        // times match. The seed is then the one thing that differs between runs.
        auto run = [this](quint32 seed) {
            kitchen();
            SimGenerator generator(*m_kitchen, m_clock, seed);
            for (int i = 0; i < 60; ++i)
                generator.step();
            QByteArray all;
            for (const QJsonValue &o : m_kitchen->ordersJson()) {
                QJsonObject copy = o.toObject();
                // Worked out from the current time when the order is written, so it says nothing
                // about what the generator made.
                copy.remove(QStringLiteral("elapsedSeconds"));
                all += QJsonDocument(copy).toJson(QJsonDocument::Compact);
            }
            return all;
        };
        // The same seed must give the same bytes, and another seed different ones, which rules out
        // a generator that ignores its seed.
        const QByteArray first = run(7);
        QCOMPARE(run(7), first);
        QVERIFY(run(8) != first);
    }

    void generatorMakesAWholeService()
    {
        kitchen();
        SimGenerator generator(*m_kitchen, m_clock, 3);
        QSet<QString> kinds;
        bool stop = false, cancellation = false, frozen = false, paid = false, late = false, table = false;
        // 300 steps of 20 seconds make 6,000 seconds, or 100 minutes of service, long enough for
        // the rare events to turn up.
        for (int i = 0; i < 300; ++i) {
            generator.step();
            m_clock.advance(20'000);
        }
        // Looks at the orders still open at the end, not at those that came and went, so each
        // feature must be present in that last picture.
        for (const SimOrder &o : m_kitchen->openOrders()) {
            // Type and source are joined into keys such as "DELIVERY/TELEGRAM", so the checks
            // below ask for pairs, not for each value by itself.
            kinds.insert(o.orderType + QLatin1Char('/') + o.source);
            stop = stop || o.stop;
            cancellation = cancellation || !o.cancellations.isEmpty();
            frozen = frozen || o.frozen;
            paid = paid || o.paid;
            table = table || (o.tableNumber && o.guestCount && !o.waiterName.isEmpty());
            for (const SimLine &l : o.items)
                late = late || l.firedAt > o.firedAt;
        }
        for (const char *source : {"UZUM_TEZKOR", "TELEGRAM", "YANDEX_EATS", "OWN"})
            QVERIFY2(kinds.contains(QStringLiteral("DELIVERY/") + QLatin1String(source)), source);
        QVERIFY(kinds.contains(QStringLiteral("TAKEAWAY/OWN")));
        QVERIFY(kinds.contains(QStringLiteral("DINE_IN/OWN")));
        QVERIFY(stop && cancellation && frozen && paid && late && table);
        // Every generated order reads cleanly.
        KdsFeedDto::fromJson(m_kitchen->feed({}).body);
    }

    void rushRateSetsThePace_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("minEvents");
        QTest::addColumn<int>("maxEvents");
        // The bounds are for ten minutes. At 30 a minute about 300 events are expected, and 200 to
        // 400 leaves room for random gaps; a rate of 0 still gives a slow trickle, not silence.
        QTest::newRow("calm") << 0.0 << 5 << 30;
        QTest::newRow("rush of 30 a minute") << 30.0 << 200 << 400;
    }

    void rushRateSetsThePace()
    {
        QFETCH(double, rate);
        QFETCH(int, minEvents);
        QFETCH(int, maxEvents);
        kitchen();
        SimGenerator generator(*m_kitchen, m_clock, 5);
        QSignalSpy events(m_kitchen.get(), &SimKitchen::changed);
        generator.start(rate);
        // The fake clock runs through the ten minutes at once, firing the generator's timers on
        // the way, so the test does not wait.
        m_clock.advance(10 * 60'000);
        QVERIFY2(events.size() >= minEvents && events.size() <= maxEvents, qPrintable(QString::number(events.size())));
        generator.stop();
        // The spy counts each change the kitchen signals, so after stop() another ten minutes must
        // pass without a single one.
        const qsizetype before = events.size();
        m_clock.advance(10 * 60'000);
        QCOMPARE(events.size() - before, qsizetype(0));
    }
};

// Runs the tests on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestPosSimKitchen)
#include "tst_possim_kitchen.moc"
