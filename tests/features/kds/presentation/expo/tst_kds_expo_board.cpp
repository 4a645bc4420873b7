// The expo: each ticket's stations and progress, what goes first, handing a
// ticket over (asking first when a station is still cooking) and the chime.
#include "RoleFixture.h"

#include "features/kds/presentation/expo/KdsExpoController.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"

#include <QSignalSpy>
#include <QTest>

using namespace BoardData;
using TestSupport::waitFor;

namespace {

// Ticket "o1": two hot lines and one cold one, in these statuses.
KdsOrderDto ticket(const QString &id, const QString &hotA, const QString &hotB, const QString &cold, int minute = 0)
{
    // The ticket's own status stays "preparing", so whether it is all ready follows from its lines
    // alone. Line ids are the ticket id with -a, -b and -c.
    return order(id, QStringLiteral("preparing"),
                 {line(id + "-a", hotA, "mine", {"hot"}), line(id + "-b", hotB, "mine", {"hot"}),
                  line(id + "-c", cold, "mine", {"cold"})},
                 minute);
}

// Reads the shared filtered view and not the controller, so it shows the order that the board
// itself gets.
QStringList boardOrder(AppContainer &container)
{
    QStringList ids;
    for (const OrderEntity &o : container.read(filteredOrdersProvider)->value())
        ids << o.id;
    return ids;
}

} // namespace

class TestKdsExpoBoard : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RoleFixture> f;
    std::unique_ptr<KdsExpoController> expo;

    // The controller is attached in every role but made active only for the expo, so a test can
    // start as "kitchen" to see it idle.
    void start(const QString &role = QStringLiteral("expo"), const QJsonObject &values = {})
    {
        f = std::make_unique<RoleFixture>();
        QVERIFY(f->start(role, values));
        expo = std::make_unique<KdsExpoController>();
        expo->attach(f->container.get());
        expo->setActive(role == QLatin1String("expo"));
    }
    // A ticket the controller does not know gives an empty map, whose values read as an empty text
    // or false.
    QVariantMap info(const QString &orderId) const { return expo->tickets().value(orderId).toMap(); }

private Q_SLOTS:
    void cleanup()
    {
        // The controller is attached to the fixture's container, so it goes before the container
        // does.
        expo.reset();
        if (f)
            f->stop();
        f.reset();
    }

    void showsStationsAndProgress()
    {
        start();
        f->feed({ticket("o1", "READY", "COOKING", "READY")});
        // The tickets carry only station ids. The names come in separately, so the test waits
        // until one shows up in the text.
        QVERIFY(QTest::qWaitFor([this] { return info("o1").value("progressText").toString().contains("Issiq"); },
                                10'000));
        // Ready lines over all lines for each station: hot has one READY and one COOKING, so 1/2,
        // and cold has its single line READY, so 1/1.
        QCOMPARE(info("o1").value("progressText").toString(), "Issiq sex 1/2 · Sovuq sex 1/1");
        QCOMPARE(info("o1").value("allReady").toBool(), false);
        // Looked up by line id; each line carries the name and colour of its own station.
        const QVariantMap cold = info("o1").value("lines").toMap().value("o1-c").toMap();
        QCOMPARE(cold.value("name").toString(), "Sovuq sex");
        QCOMPARE(cold.value("color").value<QColor>(), QColor("#3182CE"));
        QVERIFY(cold.value("hasColor").toBool());
    }

    void allReadyTicketsGoFirstOnlyOnTheExpo_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("order");
        // Only o2 has every line ready, so it jumps the queue. The other two keep their order by
        // time, although o1 is further along than o3.
        QTest::newRow("expo") << "expo" << QStringList{"o2", "o1", "o3"};
        QTest::newRow("kitchen keeps the board's order") << "kitchen" << QStringList{"o1", "o2", "o3"};
    }
    void allReadyTicketsGoFirstOnlyOnTheExpo()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, order);
        start(role);
        f->feed({ticket("o1", "READY", "COOKING", "READY", 1), ticket("o2", "READY", "READY", "READY", 2),
                 ticket("o3", "PENDING", "PENDING", "PENDING", 3)});
        QCOMPARE(boardOrder(*f->container), order);
    }

    void handsOverAnAllReadyTicketAtOnce()
    {
        start();
        f->feed({ticket("o1", "READY", "READY", "READY")});
        QSignalSpy asked(expo.get(), &KdsExpoController::confirmRequested);
        // True means the ticket was handed over at once, with no question asked.
        QVERIFY(expo->handOver("o1"));
        QCOMPARE(asked.count(), 0);
        QCOMPARE(f->api->callNames().filter("serveOrder"), QStringList{"serveOrder"});
        QCOMPARE(f->api->calls.last().args, QStringList{"o1"});
        // The server has not answered yet: the ticket leaves the board as soon as the call is
        // sent.
        QVERIFY(!f->board->findOrder("o1"));
    }

    void asksBeforeHandingOverWhatIsStillCooking()
    {
        start();
        f->feed({ticket("o1", "READY", "COOKING", "PENDING")});
        QVERIFY(QTest::qWaitFor([this] { return info("o1").value("progressText").toString().contains("Issiq"); },
                                10'000));
        QSignalSpy asked(expo.get(), &KdsExpoController::confirmRequested);
        // False means nothing was sent; the controller has only asked for a confirmation.
        QVERIFY(!expo->handOver("o1"));
        QCOMPARE(asked.count(), 1);
        // The ticket was made with minute 0, which gives it the number 100.
        QCOMPARE(asked.at(0).at(1).toString(), "Hand over #100?");
        // A station is named as soon as one of its lines is not ready. Hot is listed in spite of
        // its one ready line, and cold although its line is only PENDING.
        QCOMPARE(asked.at(0).at(2).toString(), "Still cooking: Issiq sex, Sovuq sex. Hand it over anyway?");
        QCOMPARE(f->api->count("serveOrder"), 0);
        // The confirmed call goes straight to the server without asking again.
        expo->confirmHandOver("o1");
        QCOMPARE(f->api->count("serveOrder"), 1);
    }

    void refusedHandOverPutsTheTicketBackWithOneMessage()
    {
        start();
        f->feed({ticket("o1", "READY", "READY", "READY")});
        QVERIFY(expo->handOver("o1"));
        // The call is refused only after the ticket has gone from the board, so the notifier has
        // to bring it back and report the server's text.
        f->api->voidAnswers.last().fail(KdsApiFailure("Buyurtma topshirilmadi"));
        BoardFixture::settle();
        QVERIFY(f->board->findOrder("o1"));
        QCOMPARE(f->board->state().errorMessage.value_or(QString()), "Buyurtma topshirilmadi");
    }

    void nothingActsWhileIdle()
    {
        start(QStringLiteral("kitchen"));
        f->feed({ticket("o1", "READY", "READY", "READY")});
        // An idle controller offers no tickets and ignores both ways of handing over, even for a
        // ticket that is all ready.
        QVERIFY(expo->tickets().isEmpty());
        QVERIFY(!expo->handOver("o1"));
        expo->confirmHandOver("o1");
        QCOMPARE(f->api->count("serveOrder"), 0);
    }

    void chimesWhenATicketBecomesAllReady_data()
    {
        QTest::addColumn<QJsonObject>("values");
        QTest::addColumn<int>("chimes");
        QTest::newRow("chime on") << QJsonObject{} << 1;
        // Switching the chime off silences the sound only: the signal is expected once in both
        // rows.
        QTest::newRow("chime off")
            << QJsonObject{{"kds.sound.chimes.v1", R"({"orderReady":{"enabled":false,"volume":0.5}})"}} << 0;
    }
    void chimesWhenATicketBecomesAllReady()
    {
        QFETCH(QJsonObject, values);
        QFETCH(int, chimes);
        start(QStringLiteral("expo"), values);
        QSignalSpy became(expo.get(), &KdsExpoController::becameAllReady);
        // Already ready at the first load: no news.
        f->feed({ticket("o1", "READY", "READY", "READY"), ticket("o2", "READY", "COOKING", "READY", 1)});
        // The first load sets what later feeds are compared with, so o1, ready from the start, is
        // never announced.
        QCOMPARE(became.count(), 0);
        // Still the same: nothing.
        f->feed({ticket("o1", "READY", "READY", "READY"), ticket("o2", "READY", "COOKING", "READY", 1)});
        QCOMPARE(became.count(), 0);
        // The second hot line of o2 goes from COOKING to READY, which completes the ticket. Only
        // this change is announced; o1 was ready before.
        f->feed({ticket("o1", "READY", "READY", "READY"), ticket("o2", "READY", "READY", "READY", 1)});
        QCOMPARE(became.count(), 1);
        QCOMPARE(became.at(0).at(0).toString(), "o2");
        QCOMPARE(int(f->player->chimes.size()), chimes);
        if (chimes)
            QCOMPARE(f->player->chimes.first().first, ChimeSound::orderReady);
        // A refresh that brings nothing new chimes no more.
        f->feed({ticket("o1", "READY", "READY", "READY"), ticket("o2", "READY", "READY", "READY", 1)});
        QCOMPARE(became.count(), 1);
    }
};

QTEST_MAIN(TestKdsExpoBoard)
#include "tst_kds_expo_board.moc"
