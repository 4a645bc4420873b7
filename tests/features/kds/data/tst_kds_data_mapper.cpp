/*
 * Checks the way from the server's JSON to the entities the board uses: fromJson reads the JSON
 * into a DTO, KdsMapper turns that into an entity, and the tests look at the result. Cases about a
 * single line go through mapLine, while the order and feed tests read whole objects and the order
 * number parser is called directly. Many cases pin what incomplete or unexpected values become,
 * such as 0, a default status or no value. The local zone is fixed once before the tests run,
 * because the feed test compares local times with UTC ones.
 */
#include "WireFixtures.h"

#include "features/kds/data/KdsMapper.h"

#include <QTest>

using WireFixtures::json;

namespace {

// Runs both steps, reading and mapping, so a case fails if either of them changes. The text must
// be valid JSON, as a broken fixture trips the assert in json().
OrderItemEntity mapLine(const char *line)
{
    return KdsMapper::itemFromDto(KdsOrderItemDto::fromJson(json(line)));
}

} // namespace

class TestKdsDataMapper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WireFixtures::useFixedLocalZone(); }

    void orderNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("digits") << "57" << 57;
        // The whole text has to be a decimal number, otherwise the result is 0. No leading part is
        // taken, so "5.5" does not become 5.
        QTest::newRow("letters") << "A-12" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("real") << "5.5" << 0;
        QTest::newRow("hex is not decimal") << "0x1F" << 0;
        // Above the largest int, 2147483647, so it gives 0 and not a cut-off number.
        QTest::newRow("too large") << "99999999999999" << 0;
        QTest::newRow("blanks around") << " 42 " << 42;
    }
    void orderNumber()
    {
        QFETCH(QString, text);
        QTEST(KdsMapper::parseOrderNumber(text), "expected");
    }

    void productNameWithVariant_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("variant") << R"({"id":"i","productName":"Plov","variantName":"Large"})" << "Plov (Large)";
        // An empty variant counts as none, so the name never ends in "()".
        QTest::newRow("empty variant") << R"({"id":"i","productName":"Plov","variantName":""})" << "Plov";
        QTest::newRow("no variant") << R"({"id":"i","productName":"Plov"})" << "Plov";
    }
    void productNameWithVariant()
    {
        QFETCH(QString, line);
        // The bytes made by toUtf8 live until the end of the full expression, long enough for
        // mapLine to parse them. Keeping the pointer in a variable first would leave it dangling.
        QTEST(mapLine(line.toUtf8().constData()).productName, "expected");
    }

    void modifiers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected"); // empty: none
        // optionName wins when both are there, so the "x" is not shown. The second modifier has
        // only a name and uses that.
        QTest::newRow("optionName then name")
            << R"({"id":"i","modifiers":[{"optionName":"Spicy","name":"x"},{"name":"Rice"}]})"
            << QStringList{"Spicy", "Rice"};
        QTest::newRow("null optionName falls to name") << R"({"id":"i","modifiers":[{"optionName":null,"name":"N"}]})"
                                                       << QStringList{"N"};
        // The first has neither name and the second an empty one, so both are dropped. The number
        // 7 is a usable name and becomes the text "7".
        QTest::newRow("neither or empty dropped")
            << R"({"id":"i","modifiers":[{"price":5},{"optionName":""},{"name":7}]})" << QStringList{"7"};
        // When every modifier is dropped the value is missing, not an empty list, the same as for
        // a line that never had any.
        QTest::newRow("nothing left") << R"({"id":"i","modifiers":[{"price":5}]})" << QStringList{};
        QTest::newRow("no modifiers") << R"({"id":"i"})" << QStringList{};
    }
    void modifiers()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        const auto item = mapLine(line.toUtf8().constData());
        if (expected.isEmpty())
            QVERIFY(!item.modifiers.has_value());
        else
            QCOMPARE(item.modifiers, std::optional<QStringList>(expected));
    }

    void lineEnums()
    {
        // A status the mapper does not know falls back to pending, so the line is still shown as
        // work to do. Case does not matter, as the lower-case "ready" below is understood.
        QCOMPARE(mapLine(R"({"id":"i","itemStatus":"DONE"})").status, KitchenItemStatus::pending);
        QCOMPARE(mapLine(R"({"id":"i","itemStatus":"ready"})").status, KitchenItemStatus::ready);
        QCOMPARE(mapLine(R"({"id":"i","routing":"OTHER"})").routing, KdsRouting::other);
        // An unknown routing counts as ours, so the line stays with this screen instead of passing
        // for another station's.
        QCOMPARE(mapLine(R"({"id":"i","routing":"shared"})").routing, KdsRouting::mine);
    }

    void order()
    {
        const auto dto = KdsOrderDto::fromJson(json(R"({"id":"o1","orderNumber":"57","status":"in_progress",
            "orderType":"DELIVERY","source":"TELEGRAM","tableNumber":12,"waiterName":"Aziz","guestCount":4,
            "stop":true,"stopReason":"Guest left","paid":true,"version":9,
            "createdAt":"2026-03-14T07:00:00Z","firedAt":"2026-03-14T07:05:00Z",
            "items":[{"id":"a","productName":"Plov"},{"id":"b","productName":"Tea","routing":"other"}],
            "cancellations":[{"id":"c1","productName":"Somsa","variantName":"Big","quantity":2,"reason":"late",
                              "note":"x","orderId":"o1","acknowledgedAt":"2026-03-14T07:06:00Z"}]})"));
        const OrderEntity o = KdsMapper::orderFromDto(dto);
        QCOMPARE(o.id, QStringLiteral("o1"));
        QCOMPARE(o.orderNumber, 57);
        QCOMPARE(o.status, OrderStatus::cooking);
        QCOMPARE(o.orderType, OrderType::delivery);
        QCOMPARE(o.source, OrderSource::telegram);
        // The server sent the number 12 here, and the entity holds it as text.
        QCOMPARE(o.tableNumber, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(o.waiterName, std::optional<QString>(QStringLiteral("Aziz")));
        QCOMPARE(o.guestCount, std::optional<int>(4));
        QVERIFY(o.stop && o.paid);
        QCOMPARE(o.stopReason, std::optional<QString>(QStringLiteral("Guest left")));
        QCOMPARE(o.version, 9);
        QCOMPARE(o.createdAt, dto.createdAt);
        QCOMPARE(o.firedAt, dto.firedAt);
        QCOMPARE(o.items.size(), 2);
        QCOMPARE(o.items[1].id, QStringLiteral("b"));
        // Two lines but a total of 1: the tea is routed to another station and is not counted, and
        // the plov, sent without a quantity, counts as one.
        QCOMPARE(o.totalItems(), 1);
        QCOMPARE(o.cancellations.size(), 1);
        const auto &c = o.cancellations[0];
        QCOMPARE(c.productName, QStringLiteral("Somsa"));
        QCOMPARE(c.variantName, std::optional<QString>(QStringLiteral("Big")));
        // The cancellation gives only a quantity of 2 and no amount or unit, so the amount comes
        // from the quantity and the unit falls back to pieces.
        QCOMPARE(c.amount, 2.0);
        QCOMPARE(c.unit, QStringLiteral("pcs"));
        QCOMPARE(c.reason, std::optional<QString>(QStringLiteral("late")));
        QVERIFY(c.acknowledgedAt);
        QVERIFY(!o.tableNumber->isEmpty());
    }

    void feedClockSkew_data()
    {
        QTest::addColumn<QString>("serverTime");
        QTest::addColumn<qint64>("skewUs");
        // Skew is server time minus local time in microseconds. 07:01:30 UTC against a local clock
        // at 07:00 UTC is +90 s, or 90,000,000; a server that is behind gives a negative value.
        QTest::newRow("server ahead 90 s") << "2026-03-14T07:01:30Z" << qint64(90'000'000);
        QTest::newRow("server behind 2.5 s") << "2026-03-14T06:59:57.500Z" << qint64(-2'500'000);
        // Without a zone the text is read as local time. In the fixed UTC+5 zone 12:00 is 07:00
        // UTC, the same moment as now, so the skew is 0.
        QTest::newRow("same") << "2026-03-14T12:00:00" << qint64(0);
    }
    void feedClockSkew()
    {
        QFETCH(QString, serverTime);
        QFETCH(qint64, skewUs);
        const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime); // 07:00 UTC
        const QJsonObject feed{{QStringLiteral("serverTime"), serverTime},
                               {QStringLiteral("targets"), QJsonObject{{QStringLiteral("delivery"), 45}}},
                               {QStringLiteral("orders"), QJsonArray{QJsonObject{{QStringLiteral("id"), "a"}},
                                                                     QJsonObject{{QStringLiteral("id"), "b"}}}}};
        // The same fixed now goes to reading and to mapping, so the skew does not depend on when
        // the test runs.
        const KdsBoardFeed mapped = KdsMapper::feedFromDto(KdsFeedDto::fromJson(feed, KdsReadContext{.now = now, .path = {}}), now);
        QCOMPARE(mapped.clockSkew.count(), skewUs);
        QCOMPARE(mapped.targets.delivery, 45);
        QCOMPARE(mapped.orders.size(), 2);
        QCOMPARE(mapped.orders[1].id, QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestKdsDataMapper)
#include "tst_kds_data_mapper.moc"
