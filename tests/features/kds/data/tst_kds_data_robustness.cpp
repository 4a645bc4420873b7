/*
 * Feeds damaged kitchen feeds to the DTO reader and mapper and checks that a feed is either
 * accepted or refused with KdsTypeError, with no other exception getting out. The tests share one
 * complete sample feed, which they damage by swapping single values, by cutting the text short, or
 * by adding a bad order. Raw bodies first pass through a decoder that imitates the HTTP client,
 * and readFeed then turns the attempt into an Outcome that the tests compare.
 */
#include "WireFixtures.h"

#include "features/kds/data/KdsDtos.h"
#include "features/kds/data/KdsMapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using WireFixtures::json;

namespace {

// The positions walked by the tests come from this text, so a field missing here is not exercised.
// It must stay acceptable as a whole, or the damaged variants would prove nothing.
const char *kFullFeed = R"({"serverTime":"2026-03-14T07:00:00Z","window":{"maxAgeHours":12,"stopTtlMinutes":30,
  "firedSince":"2026-03-14T00:00:00Z"},"selectedGroupIds":["g1"],"targets":{"dineIn":15,"takeaway":10,"delivery":40},
  "orders":[{"id":"o1","orderNumber":"57","label":"VIP","orderType":"DINE_IN","source":"OWN","status":"NEW",
    "tableId":"t1","tableNumber":4,"placeName":"Hall","waiterName":"Aziz","customerName":"Ali","guestCount":2,
    "notes":"n","frozen":false,"paid":false,"stop":false,"stopReason":null,"allFiredReady":false,
    "elapsedSeconds":30,"version":3,"createdAt":"2026-03-14T06:50:00Z","firedAt":"2026-03-14T06:51:00Z",
    "items":[{"id":"i1","productId":"p1","productName":"Plov","quantity":2,"orderedQuantity":3,"readyQuantity":1,
      "itemStatus":"COOKING","unit":"pcs","firedWeight":null,"amount":2,"firedAt":"2026-03-14T06:51:00Z",
      "routing":"mine","kdsGroupIds":["g1"],"takeaway":false,"notes":"x","comboName":"Lunch",
      "comboInstanceId":"c1","variantId":"v1","variantName":"Large","stationId":"s1",
      "modifiers":[{"optionName":"Spicy"}]}],
    "cancellations":[{"id":"c1","orderId":"o1","itemId":"i1","productId":"p1","productName":"Plov",
      "variantName":null,"quantity":1,"weight":null,"unit":"pcs","amount":1,"note":"n","reason":"r",
      "createdAt":"2026-03-14T06:55:00Z","acknowledgedAt":null}]}]})";

// What the HTTP client hands over: decoded JSON, or the raw text when the
// body is not JSON.
QJsonValue decodeLikeClient(const QByteArray &raw)
{
    // An empty body becomes a null value, not an empty text.
    if (raw.isEmpty())
        return QJsonValue();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QString::fromUtf8(raw));
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return QJsonValue();
}

enum class Outcome { Accepted, TypeError, OtherError };

// Runs the mapper as well as the reader, so a value that passes fromJson but breaks the mapping
// still shows up. KdsTypeError is caught before the catch-all, which keeps a deliberate refusal
// apart from a different exception.
Outcome readFeed(const QJsonValue &value)
{
    try {
        const KdsFeedDto dto = KdsFeedDto::fromJson(value);
        (void)KdsMapper::feedFromDto(dto);
        return Outcome::Accepted;
    } catch (const KdsTypeError &) {
        return Outcome::TypeError;
    } catch (...) {
        return Outcome::OtherError;
    }
}

const QList<QJsonValue> &wrongValues()
{
    // One value for each JSON type, plus awkward numbers: -7.5 is negative and fractional, and
    // 1e300 lies far beyond int. Some of them are legal at some positions, such as null for an
    // optional field, so callers cannot expect every case to be refused.
    static const QList<QJsonValue> values{
        QJsonValue(), QJsonValue(QStringLiteral("5")), QJsonValue(-7.5), QJsonValue(true),
        QJsonValue(QJsonArray{1, QStringLiteral("x")}), QJsonValue(QJsonObject{{QStringLiteral("k"), 1}}),
        QJsonValue(QString::fromUtf8("\xEF\xBF\xBD")), QJsonValue(1e300)};
    return values;
}

// Replaces the value at every position of the tree, one at a time, by `each`.
void forEachPosition(const QJsonValue &root, const std::function<void(const QJsonValue &, const QString &)> &each)
{
    // Rebuilds the tree along one path and leaves the rest as it was. For orders/0/id it copies
    // the root object, then the array, then the order, and puts the wrong value in at depth 3. It
    // is a std::function because the lambda has to call itself by name.
    std::function<QJsonValue(const QJsonValue &, const QStringList &, qsizetype, const QJsonValue &)> replaced =
        [&](const QJsonValue &node, const QStringList &path, qsizetype depth, const QJsonValue &with) -> QJsonValue {
        if (depth == path.size())
            return with;
        const QString &step = path[depth];
        if (node.isObject()) {
            QJsonObject o = node.toObject();
            o[step] = replaced(o.value(step), path, depth + 1, with);
            return o;
        }
        QJsonArray a = node.toArray();
        // Array steps are stored as decimal text, so the path can be one string list for keys and
        // indexes alike.
        const int i = step.toInt();
        a[i] = replaced(a.at(i), path, depth + 1, with);
        return a;
    };
    // Walks the undamaged tree, and each replacement starts again from root, so a case contains
    // exactly one wrong value.
    std::function<void(const QJsonValue &, QStringList)> walk = [&](const QJsonValue &node, QStringList path) {
        // The path is empty only at the root, which is descended into but not replaced.
        if (!path.isEmpty()) {
            for (const QJsonValue &wrong : wrongValues())
                each(replaced(root, path, 0, wrong), path.join(QLatin1Char('/')));
        }
        if (node.isObject()) {
            const QJsonObject o = node.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                walk(it.value(), path + QStringList{it.key()});
        } else if (node.isArray()) {
            const QJsonArray a = node.toArray();
            for (qsizetype i = 0; i < a.size(); ++i)
                walk(a.at(i), path + QStringList{QString::number(i)});
        }
    };
    walk(root, {});
}

} // namespace

class TestKdsDataRobustness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Baseline for the tests below: if the untouched sample were refused, their refusals would say
    // nothing about the damage.
    void fullFeedIsAccepted() { QCOMPARE(readFeed(json(kFullFeed)), Outcome::Accepted); }

    void wrongTypeAtEveryPosition()
    {
        int cases = 0;
        int rejected = 0;
        forEachPosition(json(kFullFeed), [&](const QJsonValue &feed, const QString &where) {
            ++cases;
            const Outcome outcome = readFeed(feed);
            // QFAIL needs the position in its text, because one test function covers hundreds of
            // cases.
            if (outcome == Outcome::OtherError)
                QFAIL(qPrintable(QStringLiteral("unexpected error kind at ") + where));
            if (outcome == Outcome::TypeError)
                ++rejected;
        });
        // With eight wrong values per position, 37 positions give 296 cases and 38 give 304, so
        // this fails if the walk stops descending or the sample shrinks badly.
        QVERIFY(cases > 300);
        // Guards against a reader that accepts whatever it gets, which would pass the check inside
        // the loop.
        QVERIFY(rejected > 0);
    }

    void truncatedAtEveryByte()
    {
        // Compact output ends with the closing brace. The indented form adds a newline, and
        // cutting only that would leave a valid feed that the loop expects to be refused.
        const QByteArray full = QJsonDocument(json(kFullFeed).toObject()).toJson(QJsonDocument::Compact);
        // Cut 0 gives an empty body and so a null value; later cuts are broken JSON and arrive as
        // text. The full length is left out because it is valid.
        for (qsizetype cut = 0; cut < full.size(); ++cut) {
            const Outcome outcome = readFeed(decodeLikeClient(full.left(cut)));
            QVERIFY2(outcome == Outcome::TypeError, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
    }

    void hostileBodies_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html>502 Bad Gateway</html>");
        // Tests that nesting cannot exhaust the stack, first in the decoder and then, in the next
        // row, below a key that the reader looks at.
        QTest::newRow("deep arrays") << QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::newRow("deep orders") << "{\"orders\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // e of "ers" is one.
        QTest::newRow("invalid utf-8 in key") << QByteArray("{\"ord\xff\xfe" "ers\":[]}");
        QTest::newRow("invalid utf-8 in id") << QByteArray("{\"orders\":[{\"id\":\"\xc3\x28\"}]}");
        QTest::newRow("number") << QByteArray("42");
        // The explicit length keeps the NUL bytes in the array; without it the constructor would
        // stop at the first.
        QTest::newRow("nul bytes") << QByteArray("{\"orders\":[\0\0]}", 16);
    }
    void hostileBodies()
    {
        QFETCH(QByteArray, raw);
        const Outcome outcome = readFeed(decodeLikeClient(raw));
        // Either cleanly rejected or, where the decoder repaired the text,
        // accepted whole; never another failure.
        QVERIFY(outcome != Outcome::OtherError);
    }

    void rejectedAnswerLeavesNothingBehind()
    {
        // Second order malformed: the whole answer is refused, not half read.
        QJsonObject feed = json(kFullFeed).toObject();
        QJsonArray orders = feed.value(QStringLiteral("orders")).toArray();
        // A numeric id breaks the rule that ids are text, while the order before it is valid.
        orders.append(QJsonObject{{QStringLiteral("id"), 7}});
        // toArray returned a separate value, so the longer array has to be stored back into the
        // feed.
        feed[QStringLiteral("orders")] = orders;
        QVERIFY_THROWS_EXCEPTION(KdsTypeError, KdsFeedDto::fromJson(feed));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestKdsDataRobustness)
#include "tst_kds_data_robustness.moc"
