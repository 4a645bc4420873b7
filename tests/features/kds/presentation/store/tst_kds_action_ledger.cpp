#include "features/kds/presentation/store/KdsActionLedger.h"

#include <QTest>

// Which tickets of a feed answer give way to what the board shows: those the
// screen's own actions touched after the answer's request was sent.
class TestKdsActionLedger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guard_data();
    void guard();
    void forgetsWhatALaterRequestSaw();
};

namespace {

OrderEntity ticket(const QString &id, OrderStatus status)
{
    OrderEntity order;
    order.id = id;
    order.status = status;
    return order;
}

QString describe(const QList<OrderEntity> &orders)
{
    QStringList parts;
    for (const OrderEntity &o : orders)
        parts << o.id + QLatin1Char(':') + QString::number(int(o.status));
    return parts.join(QLatin1Char(' '));
}

} // namespace

void TestKdsActionLedger::guard_data()
{
    // Shown: a cooking, b ready; answered: a new, b new, c new. Each step is
    // "+id" (an action on id starts), "-id" (it ends) or "send" (the request
    // goes out, its mark remembered).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("kept");
    const QString n = QString::number(int(OrderStatus::newOrder));
    const QString c = QString::number(int(OrderStatus::cooking));
    const QString r = QString::number(int(OrderStatus::ready));
    QTest::newRow("no action") << QStringList{"send"} << "a:" + n + " b:" + n + " c:" + n;
    QTest::newRow("started before, still out") << QStringList{"+a", "send"} << "a:" + c + " b:" + n + " c:" + n;
    QTest::newRow("started and ended before") << QStringList{"+a", "-a", "send"} << "a:" + n + " b:" + n + " c:" + n;
    QTest::newRow("ended after the request went out") << QStringList{"+a", "send", "-a"}
                                                     << "a:" + c + " b:" + n + " c:" + n;
    QTest::newRow("started after the request went out") << QStringList{"send", "+b", "-b"}
                                                       << "a:" + n + " b:" + r + " c:" + n;
    QTest::newRow("one of two on a ticket still out") << QStringList{"+a", "+a", "-a", "send"}
                                                      << "a:" + c + " b:" + n + " c:" + n;
    QTest::newRow("a ticket removed by the cook stays away") << QStringList{"send", "+c", "-c"}
                                                            << "a:" + n + " b:" + n;
}

void TestKdsActionLedger::guard()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, kept);
    const QList<OrderEntity> shown{ticket("a", OrderStatus::cooking), ticket("b", OrderStatus::ready)};
    const QList<OrderEntity> answered{ticket("a", OrderStatus::newOrder), ticket("b", OrderStatus::newOrder),
                                      ticket("c", OrderStatus::newOrder)};
    KdsActionLedger ledger;
    quint64 sent = 0;
    for (const QString &step : steps) {
        if (step == QLatin1String("send"))
            sent = ledger.mark();
        else if (step.startsWith(QLatin1Char('+')))
            ledger.begin(step.mid(1));
        else
            ledger.end(step.mid(1));
    }
    QCOMPARE(describe(ledger.guard(answered, shown, sent)), kept);
}

void TestKdsActionLedger::forgetsWhatALaterRequestSaw()
{
    KdsActionLedger ledger;
    const QList<OrderEntity> shown{ticket("a", OrderStatus::cooking)};
    const QList<OrderEntity> answered{ticket("a", OrderStatus::newOrder)};
    ledger.begin("a");
    const quint64 before = ledger.mark();
    ledger.end("a");
    QCOMPARE(describe(ledger.guard(answered, shown, before)), "a:" + QString::number(int(OrderStatus::cooking)));
    QVERIFY(!ledger.isEmpty());
    // A request sent after the action ended saw it: the server's word stands
    // and the ticket is forgotten, so weeks of actions leave nothing behind.
    QCOMPARE(describe(ledger.guard(answered, shown, ledger.mark())),
             "a:" + QString::number(int(OrderStatus::newOrder)));
    QVERIFY(ledger.isEmpty());
}

QTEST_GUILESS_MAIN(TestKdsActionLedger)
#include "tst_kds_action_ledger.moc"
