// The guests' board: numbers from Preparing to Ready to gone, the newest
// ready number highlighted for a while with its chime, the stale strip over
// the last numbers, and the cook's PIN that leaves it.
#include "RoleFixture.h"

#include "features/kds/presentation/customer/KdsCustomerBoardController.h"

#include <QSignalSpy>
#include <QTest>

using namespace BoardData;

namespace {

KdsOrderDto ticket(const QString &id, const QString &status, const QString &lines, int minute)
{
    return order(id, status, {line(id + "-a", lines, "mine", {"hot"}), line(id + "-b", lines, "mine", {"cold"})},
                 minute);
}

QStringList numbers(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &entry : list)
        out << entry.toMap().value("number").toString();
    return out;
}

} // namespace

class TestKdsCustomerBoard : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RoleFixture> f;
    std::unique_ptr<KdsCustomerBoardController> guests;

    void start(const QJsonObject &values = {})
    {
        f = std::make_unique<RoleFixture>();
        QVERIFY(f->start(QStringLiteral("customer"), values));
        guests = std::make_unique<KdsCustomerBoardController>();
        guests->attach(f->container.get());
    }
    QStringList preparing() const { return numbers(guests->preparing()); }
    QStringList ready() const { return numbers(guests->ready()); }

private Q_SLOTS:
    void cleanup()
    {
        guests.reset();
        if (f)
            f->stop();
        f.reset();
    }

    void numberMovesFromPreparingToReadyToGone()
    {
        start();
        f->feed({ticket("o1", "preparing", "COOKING", 1), ticket("o2", "preparing", "PENDING", 2)});
        QCOMPARE(preparing(), QStringList({"101", "102"}));
        QCOMPARE(ready(), QStringList());
        QCOMPARE(guests->highlightedId(), QString());

        // All lines ready: the number moves, is highlighted and chimes.
        f->feed({ticket("o1", "preparing", "READY", 1), ticket("o2", "preparing", "PENDING", 2)});
        QCOMPARE(preparing(), QStringList({"102"}));
        QCOMPARE(ready(), QStringList({"101"}));
        QCOMPARE(guests->highlightedId(), "o1");
        QCOMPARE(int(f->player->chimes.size()), 1);
        QCOMPARE(f->player->chimes.first().first, ChimeSound::pickupReady);

        // The ticket's own status says ready: the newest ready number comes first.
        f->feed({ticket("o1", "preparing", "READY", 1), ticket("o2", "ready", "PENDING", 2)});
        QCOMPARE(ready(), QStringList({"102", "101"}));
        QCOMPARE(guests->highlightedId(), "o2");
        QCOMPARE(int(f->player->chimes.size()), 2);

        // Served: the ticket leaves the feed, and the board.
        f->feed({ticket("o2", "ready", "PENDING", 2)});
        QCOMPARE(ready(), QStringList({"102"}));
        QCOMPARE(preparing(), QStringList());
    }

    // A rush at the counter: several numbers ready in one refresh, with a
    // poll asked while a refresh was out. One chime per refresh, the newest
    // number highlighted, every ready number listed.
    void severalReadyAtOnceChimeOnce()
    {
        start();
        f->feed({ticket("o1", "preparing", "COOKING", 1), ticket("o2", "preparing", "COOKING", 2),
                 ticket("o3", "preparing", "COOKING", 3)});
        // A refresh out when the poll comes: the poll follows it.
        (void)f->board->refresh(true);
        f->clock.advance(5'000);
        f->feed({ticket("o1", "preparing", "READY", 1), ticket("o2", "preparing", "READY", 2),
                 ticket("o3", "preparing", "COOKING", 3)});
        // Ready at once: listed in the board's order, the last of them newest.
        QCOMPARE(ready(), QStringList({"102", "101"}));
        QCOMPARE(preparing(), QStringList({"103"}));
        QCOMPARE(int(f->player->chimes.size()), 1);
        QCOMPARE(guests->highlightedId(), "o2");
        // The poll that was asked meanwhile brings the same: no news.
        f->feed({ticket("o1", "preparing", "READY", 1), ticket("o2", "preparing", "READY", 2),
                 ticket("o3", "preparing", "COOKING", 3)});
        QCOMPARE(ready(), QStringList({"102", "101"}));
        QCOMPARE(int(f->player->chimes.size()), 1);
    }

    void highlightLastsAFewSeconds()
    {
        start();
        f->feed({ticket("o1", "preparing", "COOKING", 1)});
        f->feed({ticket("o1", "preparing", "READY", 1)});
        QCOMPARE(guests->highlightedId(), "o1");
        f->clock.advance(KdsCustomerBoardController::kHighlightFor.count() - 1);
        QCOMPARE(guests->highlightedId(), "o1");
        f->clock.advance(1);
        QCOMPARE(guests->highlightedId(), QString());
        QCOMPARE(ready(), QStringList({"101"}));
    }

    void firstLoadIsNoNews()
    {
        start();
        f->feed({ticket("o1", "ready", "READY", 1)});
        QCOMPARE(ready(), QStringList({"101"}));
        QCOMPARE(guests->highlightedId(), QString());
        QVERIFY(f->player->chimes.isEmpty());
        // The kitchen's alerts never sound for guests.
        QVERIFY(f->player->alerts.isEmpty());
    }

    void chimeOffStillHighlights()
    {
        start({{"kds.sound.chimes.v1", R"({"pickupReady":{"enabled":false,"volume":1}})"}});
        f->feed({ticket("o1", "preparing", "COOKING", 1)});
        f->feed({ticket("o1", "preparing", "READY", 1)});
        QCOMPARE(guests->highlightedId(), "o1");
        QVERIFY(f->player->chimes.isEmpty());
    }

    void stoppedAndCancelledTicketsAreNotShown()
    {
        start();
        KdsOrderDto stopped = ticket("o2", "preparing", "COOKING", 2);
        stopped.stop = true;
        f->feed({ticket("o1", "preparing", "COOKING", 1), stopped, ticket("o3", "cancelled", "PENDING", 3)});
        QCOMPARE(preparing(), QStringList({"101"}));
    }

    void keepsItsNumbersAndShowsTheStaleStrip()
    {
        start();
        f->feed({ticket("o1", "preparing", "COOKING", 1), ticket("o2", "ready", "READY", 2)});
        QVERIFY(!guests->stale());
        // The server goes away: polls fail while the clock runs on.
        for (int second = 0; second < 22; ++second) {
            f->clock.advance(1000);
            for (Completer<KdsFeedDto> &open : f->api->feeds)
                open.fail(KdsApiFailure("connection refused"));
            BoardFixture::settle();
        }
        QVERIFY(guests->stale());
        QVERIFY(guests->staleText().startsWith("No connection"));
        QCOMPARE(preparing(), QStringList({"101"}));
        QCOMPARE(ready(), QStringList({"102"}));
        // Back: the strip goes.
        f->feed({ticket("o1", "preparing", "COOKING", 1), ticket("o2", "ready", "READY", 2)});
        f->clock.advance(1000);
        QVERIFY(!guests->stale());
    }

    void leavingTakesACooksPin_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("unlocks");
        QTest::addColumn<QString>("error");
        QTest::newRow("a cook's PIN") << "1234" << true << "";
        QTest::newRow("a wrong PIN") << "9999" << false << "Wrong PIN";
    }
    void leavingTakesACooksPin()
    {
        QFETCH(QString, pin);
        QFETCH(bool, unlocks);
        QFETCH(QString, error);
        start();
        QSignalSpy unlocked(guests.get(), &KdsCustomerBoardController::unlocked);
        guests->verifyPin(pin);
        QVERIFY(guests->pinBusy());
        // A second press while the check is out sends nothing more.
        guests->verifyPin(pin);
        QVERIFY(QTest::qWaitFor([this] { return !guests->pinBusy(); }, 10'000));
        QCOMPARE(unlocked.count(), unlocks ? 1 : 0);
        QCOMPARE(guests->pinError(), error);
    }
};

QTEST_MAIN(TestKdsCustomerBoard)
#include "tst_kds_customer_board.moc"
