// A cook taps a line of three pieces on the board, picks 2 and Cooking in the
// status picker, and the server splits the line: two pieces cooking, one
// still waiting. The real binary in a real window against the simulator.
#include "E2eSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Pieces of the order's lines of one product, by status.
QMap<QString, int> piecesByStatus(const QJsonValue &orders, const QString &orderId, const QString &productId)
{
    const QJsonArray list = orders.isArray() ? orders.toArray() : orders.toObject().value("orders").toArray();
    QMap<QString, int> pieces;
    for (const QJsonValue &o : list) {
        if (o.toObject().value("id").toString() != orderId)
            continue;
        for (const QJsonValue &i : o.toObject().value("items").toArray()) {
            const QJsonObject line = i.toObject();
            if (line.value("productId").toString() == productId)
                pieces[line.value("itemStatus").toString().toUpper()] += line.value("quantity").toInt();
        }
    }
    return pieces;
}

} // namespace

class TstE2ePicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitsALineByPieces()
    {
        if (const QString missing = E2eSession::missingTools(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));

        E2eSession session;
        QVERIFY2(session.startDisplay({1920, 1080}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator(), qPrintable(session.lastError()));
        session.setPreferences(session.signedInCook());
        const QJsonObject order = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "DINE_IN"}, {"tableNumber", "3"},
                        {"items", QJsonArray{QJsonObject{{"productId", "p-manti"}, {"quantity", 3}}}}}).toObject();
        const QString orderId = order.value("id").toString();
        QVERIFY(!orderId.isEmpty());
        const QString lineId = order.value("items").toArray().first().toObject().value("id").toString();
        QVERIFY(!lineId.isEmpty());

        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForLine(QStringLiteral("kds.app: screen home"), 20'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-home-orders-fab")), qPrintable(session.kdsOutput()));
        QVERIFY(session.tap(QStringLiteral("kds-home-orders-fab")));
        const QString lineKey = QStringLiteral("kds-line-") + lineId;
        QVERIFY2(session.waitForView(lineKey), qPrintable(session.kdsOutput()));

        // Cards settle into their columns once their heights are measured.
        QVERIFY(session.waitForStillScreen());
        QVERIFY(session.waitForView(lineKey));
        QVERIFY(session.tap(lineKey));
        QVERIFY2(session.waitForView(QStringLiteral("kds-qty-2"), 5'000), qPrintable(session.kdsOutput()));
        QVERIFY(session.tap(QStringLiteral("kds-qty-2")));
        QVERIFY(!session.screenshot(QStringLiteral("picker-e2e-two-of-three")).isEmpty());
        QVERIFY(session.tap(QStringLiteral("kds-rung-COOKING")));

        QMap<QString, int> pieces;
        QVERIFY2(QTest::qWaitFor([&] {
                     pieces = piecesByStatus(session.simulatorAdmin("GET", "/sim/orders"), orderId, "p-manti");
                     return pieces.value("COOKING") == 2;
                 }, 10'000),
                 qPrintable(session.kdsOutput()));
        QCOMPARE(pieces.value("PENDING"), 1);
        // The board follows: the waiting piece is still a line of its own.
        QVERIFY2(session.waitForViewGone(QStringLiteral("kds-qty-2"), 5'000), "the picker stayed open");
        QVERIFY(!session.screenshot(QStringLiteral("picker-e2e-split")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstE2ePicker)
#include "tst_e2e_picker.moc"
