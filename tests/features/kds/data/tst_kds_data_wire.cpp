/*
 * Pins down how the DTO readers turn JSON into fields: which values are converted, which fall back
 * to a default, and which are refused with KdsTypeError. Most tests parse a short literal with a
 * fixed context, so that fallback times are predictable, and compare the resulting fields.
 * Table-driven tests take their rows from the matching _data function. The local zone is fixed
 * once before the tests run, because date texts without a zone are read as local time. Refusals
 * are also checked for the path they report, which leads from the feed root to the bad value.
 */
#include "WireFixtures.h"

#include "features/kds/data/KdsDtos.h"

#include <QTest>

using WireFixtures::json;

namespace {

// Stands in for the current time, so a missing or unreadable date has a known result.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);

// The path starts empty, so error keys are relative to the value being parsed, as in orders[0].id.
KdsReadContext ctx()
{
    return KdsReadContext{.now = kNow, .path = {}};
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class TestKdsDataWire : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other tests. The local rows below expect a zone five
    // hours ahead of UTC and would otherwise depend on the machine.
    void initTestCase() { WireFixtures::useFixedLocalZone(); }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expectedUtc"); // invalid: none
        QTest::newRow("Z with T") << "2026-03-14T07:30:00Z" << utc(2026, 3, 14, 7, 30);
        QTest::newRow("space before time") << "2026-03-14 07:30:00Z" << utc(2026, 3, 14, 7, 30);
        QTest::newRow("no seconds") << "2026-03-14T07:30Z" << utc(2026, 3, 14, 7, 30);
        QTest::newRow("fraction ms") << "2026-03-14T07:30:05.123Z" << utc(2026, 3, 14, 7, 30, 5, 123);
        // Digits beyond milliseconds are cut off, not rounded: .123456 gives 123 ms.
        QTest::newRow("fraction us cut to ms") << "2026-03-14T07:30:05.123456Z" << utc(2026, 3, 14, 7, 30, 5, 123);
        // The digits are a decimal fraction, not a count of milliseconds: .5 is 500 ms, not 5.
        QTest::newRow("fraction one digit") << "2026-03-14T07:30:05.5Z" << utc(2026, 3, 14, 7, 30, 5, 500);
        // The offset is subtracted to reach UTC: 10:30 at +03:00 is 07:30. In the next row 02:30
        // at -0500 gives the same instant, this time by adding five hours.
        QTest::newRow("positive offset") << "2026-03-14T10:30:00+03:00" << utc(2026, 3, 14, 7, 30);
        QTest::newRow("negative offset no colon") << "2026-03-14T02:30:00-0500" << utc(2026, 3, 14, 7, 30);
        QTest::newRow("offset hours only") << "2026-03-14T09:30:00+02" << utc(2026, 3, 14, 7, 30);
        // With the fixed zone, 12:30 local is 07:30 UTC.
        QTest::newRow("no zone is local") << "2026-03-14T12:30:00" << utc(2026, 3, 14, 7, 30);
        // Local midnight on 14 March falls on the previous day in UTC, at 19:00.
        QTest::newRow("date alone is local midnight") << "2026-03-14" << utc(2026, 3, 13, 19, 0);
        QTest::newRow("garbage") << "yesterday" << QDateTime();
        QTest::newRow("bad month") << "2026-13-01T00:00:00Z" << QDateTime();
        // The shape is right but the day does not exist. It has to be refused, not rolled over
        // into March.
        QTest::newRow("bad day") << "2026-02-30" << QDateTime();
        QTest::newRow("bad hour") << "2026-03-14T25:00:00Z" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // The whole text must match; a valid date at the front is not enough.
        QTest::newRow("trailing junk") << "2026-03-14T07:30:00Zjunk" << QDateTime();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expectedUtc);
        const auto parsed = KdsJson::parseDate(text);
        // An invalid expected date stands for no result, so this one comparison covers both the
        // good and the bad rows.
        QCOMPARE(parsed.has_value(), expectedUtc.isValid());
        if (parsed) {
            // Results are handed out in local time whatever zone the text used, so the instant is
            // compared through UTC.
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
            QCOMPARE(parsed->toUTC(), expectedUtc);
        }
    }

    void targets_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<int>("dineIn");
        QTest::addColumn<int>("takeaway");
        QTest::addColumn<int>("delivery");
        QTest::newRow("absent") << R"({})" << 20 << 20 << 20;
        QTest::newRow("null") << R"({"targets":null})" << 20 << 20 << 20;
        // A bad member falls back to 20 without an error. The digits in "12" are not converted,
        // since a text is not a number here.
        QTest::newRow("negative and text") << R"({"targets":{"dineIn":-5,"takeaway":"12"}})" << 20 << 20 << 20;
        // Zero is a real target and is kept; only negative values fall back. Each member is judged
        // on its own, so the absent ones still get 20.
        QTest::newRow("only delivery 0") << R"({"targets":{"delivery":0}})" << 20 << 20 << 0;
        QTest::newRow("real truncated") << R"({"targets":{"dineIn":12.7,"takeaway":8,"delivery":30}})" << 12 << 8 << 30;
        QTest::newRow("null member") << R"({"targets":{"dineIn":null}})" << 20 << 20 << 20;
    }
    void targets()
    {
        QFETCH(QString, feed);
        const auto dto = KdsFeedDto::fromJson(json(feed.toUtf8().constData()), ctx());
        // QTEST compares the value with the column of that name in the current row.
        QTEST(dto.targets.dineIn, "dineIn");
        QTEST(dto.targets.takeaway, "takeaway");
        QTEST(dto.targets.delivery, "delivery");
    }

    // An id is enough to make an order. Texts and times get defaults, optional fields stay unset,
    // and a null list counts as an empty one.
    void orderDefaults()
    {
        const auto o = KdsOrderDto::fromJson(json(R"({"id":"o1"})"), ctx());
        QCOMPARE(o.id, QStringLiteral("o1"));
        QCOMPARE(o.orderNumber, QString());
        QCOMPARE(o.orderType, QStringLiteral("DINE_IN"));
        QCOMPARE(o.source, QStringLiteral("OWN"));
        QCOMPARE(o.status, QStringLiteral("NEW"));
        QCOMPARE(o.createdAt, kNow);
        QCOMPARE(o.firedAt, kNow);
        QCOMPARE(o.version, 0);
        // For the optional fields, the negation tests that no value is present, not that the value
        // is zero or empty.
        QVERIFY(!o.tableNumber && !o.label && !o.notes && !o.guestCount);
        QVERIFY(!o.frozen && !o.paid && !o.stop && !o.allFiredReady);
        QVERIFY(o.items.isEmpty() && o.cancellations.isEmpty());

        const auto feed = KdsFeedDto::fromJson(json(R"({"orders":null})"), ctx());
        QCOMPARE(feed.serverTime, kNow);
        QVERIFY(feed.orders.isEmpty());
    }

    // Shows which mismatched types are tolerated. Numbers and booleans become text in text fields,
    // fractions are cut (7.9 to 7, 4.2 to 4), and an object as tableId does not raise an error.
    void orderFieldForms()
    {
        const auto o = KdsOrderDto::fromJson(json(R"({
            "id":"o1","orderNumber":57,"label":12,"tableNumber":7.9,"guestCount":3,"notes":"",
            "frozen":"true","paid":1,"stop":true,"stopReason":false,"version":4.2,
            "createdAt":"2026-03-14T07:00:00Z","tableId":{"x":1},"elapsedSeconds":30})"),
                                              ctx());
        QCOMPARE(o.orderNumber, QStringLiteral("57"));
        QCOMPARE(o.label, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(o.tableNumber, std::optional<int>(7));
        QCOMPARE(o.guestCount, std::optional<int>(3));
        QVERIFY(!o.notes); // empty text is none
        // Only a JSON true counts. The text "true" and the number 1 both read as false, without an
        // error.
        QVERIFY(!o.frozen && !o.paid && o.stop);
        // A false is not treated as absent here; it is turned into text like a number would be.
        QCOMPARE(o.stopReason, std::optional<QString>(QStringLiteral("false")));
        QCOMPARE(o.version, 4);
        QCOMPARE(o.createdAt.toUTC(), utc(2026, 3, 14, 7, 0));
        QCOMPARE(o.firedAt, o.createdAt); // falls back to the creation time
    }

    // An unreadable date does not cost the kitchen the order. Required times fall back to now,
    // while optional ones become none.
    void unparseableDatesFallBack()
    {
        const auto o = KdsOrderDto::fromJson(json(R"({"id":"o1","createdAt":"soon","firedAt":12345,
            "cancellations":[{"id":"c1","createdAt":"x","acknowledgedAt":"never"}],
            "items":[{"id":"i1","firedAt":"later"}]})"),
                                              ctx());
        QCOMPARE(o.createdAt, kNow);
        // The chain has two steps: firedAt falls back to createdAt, which has itself fallen back
        // to now.
        QCOMPARE(o.firedAt, kNow);
        QCOMPARE(o.cancellations[0].createdAt, kNow);
        // None, not now, because an invented time would claim that somebody had acknowledged the
        // cancellation.
        QVERIFY(!o.cancellations[0].acknowledgedAt);
        QVERIFY(!o.items[0].firedAt);
    }

    // The unit is kg in any letter case, and pcs for everything else. The amount is the first one
    // present of amount, firedWeight and quantity. The ordered count falls back to the quantity
    // when it is not sent.
    void lineUnitsAndAmounts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("ordered");
        QTest::newRow("defaults") << R"({"id":"i"})" << "pcs" << 0.0 << 0;
        QTest::newRow("KG capitals") << R"({"id":"i","unit":"KG","amount":0.35})" << "kg" << 0.35 << 0;
        // Grams are not a known unit, so the line counts as pieces: amount 2 from quantity 2, and
        // the ordered count follows.
        QTest::newRow("grams count pieces") << R"({"id":"i","unit":"g","quantity":2})" << "pcs" << 2.0 << 2;
        QTest::newRow("amount from quantity") << R"({"id":"i","quantity":3,"orderedQuantity":5})" << "pcs" << 3.0 << 5;
        // The weight is preferred to the quantity, giving 1.25 and not 1, while the ordered count
        // still comes from the quantity.
        QTest::newRow("amount from weight") << R"({"id":"i","unit":"kg","firedWeight":1.25,"quantity":1})" << "kg"
                                            << 1.25 << 1;
        QTest::newRow("explicit amount wins") << R"({"id":"i","amount":2,"firedWeight":1.25,"quantity":1})" << "pcs"
                                              << 2.0 << 1;
        // The quantity is cut to 2 before it is used as the amount, so the amount is 2.0 and not
        // 2.9.
        QTest::newRow("quantity truncated") << R"({"id":"i","quantity":2.9})" << "pcs" << 2.0 << 2;
    }
    void lineUnitsAndAmounts()
    {
        QFETCH(QString, line);
        const auto item = KdsOrderItemDto::fromJson(json(line.toUtf8().constData()), ctx());
        QTEST(item.unit, "unit");
        QTEST(item.amount, "amount");
        QTEST(item.orderedQuantity, "ordered");
    }

    void lineFields()
    {
        const auto item = KdsOrderItemDto::fromJson(json(R"({"id":"i1","productId":"p1","productName":"Plov",
            "readyQuantity":1,"itemStatus":"COOKING","routing":"other","kdsGroupIds":["g1",2,null],
            "takeaway":true,"notes":"no onion","comboName":"Lunch","comboInstanceId":"c-1","variantName":"Large",
            "variantId":5,"stationId":null,"modifiers":[{"optionName":"Spicy"},{"name":"Rice"}],
            "firedAt":"2026-03-14T07:00:00Z"})"),
                                                    ctx());
        QCOMPARE(item.productId, QStringLiteral("p1"));
        QCOMPARE(item.readyQuantity, 1);
        QCOMPARE(item.itemStatus, QStringLiteral("COOKING"));
        QCOMPARE(item.routing, QStringLiteral("other"));
        // A numeric group id is turned into text and a null entry is dropped, so three entries
        // give two ids.
        QCOMPARE(item.kdsGroupIds, (QStringList{QStringLiteral("g1"), QStringLiteral("2")}));
        QVERIFY(item.takeaway);
        QCOMPARE(item.comboInstanceId, std::optional<QString>(QStringLiteral("c-1")));
        QCOMPARE(item.variantName, std::optional<QString>(QStringLiteral("Large")));
        // Both ways of naming a modifier, optionName and name, are accepted as entries.
        QCOMPARE(item.modifiers.size(), 2);
        QCOMPARE(item.firedAt->toUTC(), utc(2026, 3, 14, 7, 0));
    }

    // Unlike an order line, a cancellation without a unit takes it from the weight: kg when the
    // weight is above zero, otherwise pcs.
    void cancellationUnits_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("amount");
        QTest::newRow("weight without unit") << R"({"id":"c","weight":0.4})" << "kg" << 0.4;
        // A weight of zero does not make the unit kg, but it is still present and so wins over the
        // quantity: the amount is 0, not 2.
        QTest::newRow("zero weight without unit") << R"({"id":"c","weight":0,"quantity":2})" << "pcs" << 0.0;
        QTest::newRow("quantity only") << R"({"id":"c","quantity":2})" << "pcs" << 2.0;
        // A unit that is sent but not known gives pcs even with a weight, and the amount still
        // comes from that weight.
        QTest::newRow("other unit text") << R"({"id":"c","unit":"box","weight":0.4})" << "pcs" << 0.4;
        QTest::newRow("Kg with amount") << R"({"id":"c","unit":"Kg","amount":1.5,"weight":0.4})" << "kg" << 1.5;
    }
    void cancellationUnits()
    {
        QFETCH(QString, record);
        const auto c = KdsCancellationDto::fromJson(json(record.toUtf8().constData()), ctx());
        QTEST(c.unit, "unit");
        QTEST(c.amount, "amount");
    }

    // Each row breaks one rule somewhere in a feed; the error must name where.
    void rejections_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("key");
        // A fault at the root has no path to report, so the name feed is used. Deeper keys do not
        // carry it as a prefix.
        QTest::newRow("feed not object") << R"([])" << "feed";
        QTest::newRow("orders not array") << R"({"orders":{}})" << "orders";
        QTest::newRow("order not object") << R"({"orders":[1]})" << "orders[0]";
        QTest::newRow("order id missing") << R"({"orders":[{}]})" << "orders[0].id";
        // Ids are stricter than display texts: a numeric orderNumber is converted, but a numeric
        // id is refused.
        QTest::newRow("order id number") << R"({"orders":[{"id":5}]})" << "orders[0].id";
        // Digits in a text are not converted for numeric fields, so "5" is refused where 5 would
        // pass.
        QTest::newRow("tableNumber text") << R"({"orders":[{"id":"o","tableNumber":"5"}]})" << "orders[0].tableNumber";
        QTest::newRow("version text") << R"({"orders":[{"id":"o","version":"2"}]})" << "orders[0].version";
        QTest::newRow("status number") << R"({"orders":[{"id":"o","status":3}]})" << "orders[0].status";
        QTest::newRow("elapsedSeconds text") << R"({"orders":[{"id":"o","elapsedSeconds":"9"}]})"
                                             << "orders[0].elapsedSeconds";
        QTest::newRow("items object") << R"({"orders":[{"id":"o","items":{}}]})" << "orders[0].items";
        // Indexes count from zero. The first item is valid, so the reported index shows that the
        // path follows the bad entry and not just the list.
        QTest::newRow("item id missing") << R"({"orders":[{"id":"o","items":[{"id":"a"},{}]}]})"
                                         << "orders[0].items[1].id";
        QTest::newRow("item quantity text") << R"({"orders":[{"id":"o","items":[{"id":"a","quantity":"5"}]}]})"
                                            << "orders[0].items[0].quantity";
        QTest::newRow("item unit number") << R"({"orders":[{"id":"o","items":[{"id":"a","unit":1}]}]})"
                                          << "orders[0].items[0].unit";
        QTest::newRow("item amount text") << R"({"orders":[{"id":"o","items":[{"id":"a","amount":"1"}]}]})"
                                          << "orders[0].items[0].amount";
        QTest::newRow("modifiers object") << R"({"orders":[{"id":"o","items":[{"id":"a","modifiers":{}}]}]})"
                                          << "orders[0].items[0].modifiers";
        QTest::newRow("modifier text") << R"({"orders":[{"id":"o","items":[{"id":"a","modifiers":["x"]}]}]})"
                                       << "orders[0].items[0].modifiers[0]";
        QTest::newRow("group ids text") << R"({"orders":[{"id":"o","items":[{"id":"a","kdsGroupIds":"g1"}]}]})"
                                        << "orders[0].items[0].kdsGroupIds";
        QTest::newRow("cancellation id null") << R"({"orders":[{"id":"o","cancellations":[{"id":null}]}]})"
                                              << "orders[0].cancellations[0].id";
        QTest::newRow("cancellation weight text")
            << R"({"orders":[{"id":"o","cancellations":[{"id":"c","weight":"0.4"}]}]})"
            << "orders[0].cancellations[0].weight";
        QTest::newRow("targets text") << R"({"targets":"x"})" << "targets";
        QTest::newRow("window array") << R"({"window":[]})" << "window";
        QTest::newRow("window hours text") << R"({"window":{"maxAgeHours":"24"}})" << "window.maxAgeHours";
        QTest::newRow("selected groups object") << R"({"selectedGroupIds":{}})" << "selectedGroupIds";
    }
    void rejections()
    {
        QFETCH(QString, feed);
        QFETCH(QString, key);
        // Written as try and catch because the key and the message of the error are examined, not
        // just its type.
        try {
            (void)KdsFeedDto::fromJson(json(feed.toUtf8().constData()), ctx());
            QFAIL("the feed was accepted");
        } catch (const KdsTypeError &error) {
            QCOMPARE(error.key(), key);
            QVERIFY2(error.message().contains(key), qPrintable(error.message()));
        }
    }

    // Fixes the whole message for one case: error name, path, what was expected, and what was
    // found with its value in quotes.
    void typeErrorText()
    {
        try {
            (void)KdsFeedDto::fromJson(json(R"({"orders":[{"id":"o","tableNumber":"5"}]})"), ctx());
            QFAIL("accepted");
        } catch (const KdsTypeError &error) {
            QCOMPARE(error.message(), QStringLiteral(
                "KdsTypeError: orders[0].tableNumber: expected a number or null, found a text \"5\""));
        }
    }

    void itemStatusResult()
    {
        // Nulls for the order status and the item id are accepted, so a partial answer is no
        // error.
        const auto r = KdsItemStatusResultDto::fromJson(json(R"({"itemStatus":"READY",
            "item":{"id":"i1","itemStatus":"READY"},"order":{"status":null,"frozen":false,"version":3},
            "orderId":"o1","itemId":null})"));
        QCOMPARE(r.itemStatus, QStringLiteral("READY"));
        QVERIFY(r.item);
        QCOMPARE(r.item->id, QStringLiteral("i1"));

        const auto bare = KdsItemStatusResultDto::fromJson(json(R"({})"));
        // A missing status reads as PENDING, and a missing item stays unset instead of becoming an
        // empty one.
        QCOMPARE(bare.itemStatus, QStringLiteral("PENDING"));
        QVERIFY(!bare.item);

        // Flags are checked strictly in this answer: a text for stop raises an error, whereas the
        // full order reader takes a text for frozen as false.
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, KdsItemStatusResultDto::fromJson(json(R"({"order":{"stop":"yes"}})")));
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, KdsItemStatusResultDto::fromJson(json(R"({"item":[]})")));
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, KdsItemStatusResultDto::fromJson(json(R"({"orderId":1})")));
    }

    void bulkResult()
    {
        const auto r = BulkStatusResultDto::fromJson(json(R"({"results":[{"ok":true,"orderId":"a"},{"ok":null},
            {"orderId":"c","statusCode":409,"error":"conflict"}]})"));
        QCOMPARE(r.results.size(), 3);
        QVERIFY(r.results[0].ok);
        // Neither null nor a missing ok counts as success; the second result has null and the
        // third has no such field.
        QVERIFY(!r.results[1].ok && !r.results[2].ok);
        // A text is refused rather than read as false, so a wrongly typed success cannot pass for
        // a failure.
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, BulkStatusResultDto::fromJson(json(R"({"results":[{"ok":"true"}]})")));
        QVERIFY_THROWS_EXCEPTION(KdsTypeError,
                                 BulkStatusResultDto::fromJson(json(R"({"results":[{"statusCode":"409"}]})")));
    }

    void product_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("image");       // "" for none
        QTest::addColumn<QString>("description"); // "" for none
        // Embedded image data is discarded and only other references are kept.
        QTest::newRow("data image dropped") << R"({"image":"data:image/png;base64,AAAA"})" << "" << "";
        // The prefix is recognised after trimming and in any letter case.
        QTest::newRow("DATA image dropped") << R"({"image":"  DATA:image/png;base64,AAAA"})" << "" << "";
        QTest::newRow("path trimmed") << R"({"image":"  /img/plov.webp \n","description":"  Rice "})"
                                      << "/img/plov.webp" << "Rice";
        // Text that is blank after trimming counts as none.
        QTest::newRow("blank") << R"({"image":"   ","description":"  "})" << "" << "";
    }
    void product()
    {
        QFETCH(QString, record);
        QFETCH(QString, image);
        QFETCH(QString, description);
        const auto p = KdsProductDto::fromJson(json(record.toUtf8().constData()));
        // value_or turns none into an empty text, which is how the table writes it.
        QCOMPARE(p.image.value_or(QString()), image);
        QCOMPARE(p.description.value_or(QString()), description);
        QVERIFY(!p.recipe);
    }

    void recipe()
    {
        const auto p = KdsProductDto::fromJson(json(R"({"id":"p","name":"Plov","kdsGroupIds":["g"],
            "recipe":{"outputQuantity":1,"outputUom":" kg ","items":[
              {"name":"  Rice ","grossQuantity":0.2,"netQuantity":0.18,"uom":" kg ","semiFinished":true},
              {"name":"  ","ingredientId":"ing-7"},
              {}]}})"));
        QVERIFY(p.recipe);
        // A reference into p, so p has to outlive it.
        const auto &items = p.recipe->items;
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].name, QStringLiteral("Rice"));
        QCOMPARE(items[0].grossQuantity, 0.2);
        QCOMPARE(items[0].netQuantity, 0.18);
        QCOMPARE(items[0].uom, std::optional<QString>(QStringLiteral("kg")));
        QVERIFY(items[0].semiFinished);
        // The name is blank after trimming, so the ingredient id stands in. The last entry has
        // neither and keeps an empty name, but is not dropped.
        QCOMPARE(items[1].name, QStringLiteral("ing-7"));
        QCOMPARE(items[2].name, QString());
        QVERIFY(!items[2].uom);

        // A bad value at any depth of the recipe fails the whole product, just as a bad image
        // does.
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, KdsProductDto::fromJson(json(R"({"recipe":[]})")));
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, KdsProductDto::fromJson(json(R"({"image":5})")));
        QVERIFY_THROWS_EXCEPTION(KdsTypeError,
                                 KdsProductDto::fromJson(json(R"({"recipe":{"items":[{"grossQuantity":"1"}]}})")));
        QVERIFY_THROWS_EXCEPTION(KdsTypeError,
                                 KdsProductDto::fromJson(json(R"({"recipe":{"outputQuantity":"1"}})")));
    }

    void groups()
    {
        // A null answer means no groups, not an error.
        QCOMPARE(kdsGroupsFromJson(QJsonValue()).size(), 0);
        const auto groups = kdsGroupsFromJson(json(R"([{"id":"g1","name":"Hot","color":"0xFFFF0000"},{"id":"g2"}])"));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].value("name").toString(), QStringLiteral("Hot"));
        // One entry that is not an object fails the whole list, even after a valid one. An object
        // wrapped around the list is refused as well.
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, kdsGroupsFromJson(json(R"([{"id":"g1"},"g2"])")));
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, kdsGroupsFromJson(json(R"({"groups":[]})")));
    }
};

QTEST_GUILESS_MAIN(TestKdsDataWire)
#include "tst_kds_data_wire.moc"
