// Recording over the real stack against the POS simulator on 127.0.0.1, on
// fake time: what a ticket's life on this screen leaves in the history, a
// display started again on the same file, and a rush (a slow feed while
// live events stream, a bump bar that bounces and is held down).
#include "BoardOnSimulator.h"

#include "core/network/WsClient.h"
#include "core/providers/CoreProviders.h"
#include "features/history/data/KdsHistoryStore.h"
#include "features/history/presentation/store/KdsHistoryRecorder.h"
#include "features/kds/presentation/store/KdsBumpHistory.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using TestSupport::waitFor;

class TstHistoryRecording : public BoardOnSimulator {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startedReadyServedUndoneServedAgain();
    void aDisplayStartedAgainKeepsItsHistory();
    void aRushRecordsEachTicketOnce();

private:
    // The board, its bumps and the recorder, over a history in the test's folder.
    bool startBoard();
    void stopBoard();
    QString addPlov();
    QList<KdsTicketHistory> history();
    // Event kinds of a ticket in the order recorded, read straight from the file.
    QStringList eventKinds(const QString &orderId);
    // Fake time moves; what it set off over the sockets lands before it moves on.
    void pass(qint64 ms);

    std::shared_ptr<KdsHistoryStore> m_history;
    std::shared_ptr<KdsNotifier> m_board;
    std::shared_ptr<KdsBumpHistory> m_bumps;
    std::shared_ptr<KdsHistoryRecorder> m_recorder;
};

void TstHistoryRecording::init()
{
    setUpKitchen();
}

void TstHistoryRecording::cleanup()
{
    stopBoard();
    tearDownKitchen();
}

bool TstHistoryRecording::startBoard()
{
    if (!m_container) {
        m_container = std::make_unique<AppContainer>();
        m_container->overrideWith(preferenceStoreProvider, borrowHolder(*m_store));
        m_container->overrideWith(schedulerProvider, borrowHolder<Scheduler>(*m_clock));
    }
    m_history = std::make_shared<KdsHistoryStore>(m_dir->filePath("history/p.sqlite"), *m_clock);
    m_container->overrideWith(kdsHistoryProvider, m_history);
    m_board = m_container->read(kdsNotifierProvider);
    m_bumps = m_container->read(kdsBumpHistoryProvider);
    m_recorder = m_container->read(kdsHistoryRecorderProvider);
    m_clock->advance(0);
    return QTest::qWaitFor([&] { return !m_board->state().isLoading; }, 10'000)
        && m_board->state().lastSuccessAt.has_value();
}

void TstHistoryRecording::stopBoard()
{
    m_recorder.reset();
    m_bumps.reset();
    m_board.reset();
    m_container.reset();
    // Holders go with deleteLater: let them, so the history's last holder is this one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_history.reset(); // writes what it was asked, then closes
}

QString TstHistoryRecording::addPlov()
{
    return m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}})
        .value("id")
        .toString();
}

QList<KdsTicketHistory> TstHistoryRecording::history()
{
    auto rows = m_history->tickets(0, std::numeric_limits<qint64>::max());
    return waitFor(rows) ? rows.result() : QList<KdsTicketHistory>{};
}

QStringList TstHistoryRecording::eventKinds(const QString &orderId)
{
    (void)waitFor(m_history->flush());
    QStringList kinds;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "peek");
        raw.setDatabaseName(m_history->path());
        raw.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (raw.open()) {
            QSqlQuery q(raw);
            q.prepare("SELECT e.kind FROM events e JOIN tickets t ON t.id = e.ticket_id WHERE t.order_id = ?"
                      " ORDER BY e.id");
            q.addBindValue(orderId);
            if (q.exec())
                while (q.next())
                    kinds << q.value(0).toString();
        }
        raw.close();
    }
    QSqlDatabase::removeDatabase("peek");
    return kinds;
}

void TstHistoryRecording::pass(qint64 ms)
{
    // A second at a time: a request sent meanwhile reaches the simulator
    // before its own time limits run on the same clock.
    for (qint64 left = ms; left > 0; left -= 1'000) {
        m_clock->advance(std::min<qint64>(left, 1'000));
        QVERIFY(QTest::qWaitFor([&] { return !m_board->isFeedRequestOut(); }, 10'000));
    }
}

void TstHistoryRecording::startedReadyServedUndoneServedAgain()
{
    const QString id = addPlov();
    const qint64 shown = m_clock->now().toMSecsSinceEpoch();
    QVERIFY(startBoard());
    QVERIFY(m_board->state().findOrder(id));
    const auto at = [&] { return m_clock->now().toMSecsSinceEpoch(); };

    pass(60'000);
    const qint64 started = at();
    QVERIFY(waitFor(m_board->bumpOrder(id))); // the ticket to cooking
    pass(30'000);
    const qint64 lineStarted = at();
    const QString lineId = m_board->state().findOrder(id)->items.first().id;
    QVERIFY(waitFor(m_board->setItemStatus(lineId, id, KitchenItemStatus::cooking)));
    pass(6 * 60'000);
    const qint64 ready = at();
    QVERIFY(waitFor(m_board->bumpOrder(id))); // ready
    pass(60'000);
    QVERIFY(waitFor(m_board->bumpOrder(id))); // served
    QVERIFY(!m_board->state().findOrder(id));
    pass(5'000);
    auto undone = m_bumps->recall(id, true); // UNDO on the bar
    QVERIFY(waitFor(undone) && undone.result());
    QVERIFY(m_board->state().findOrder(id));
    pass(30'000);
    const qint64 served = at();
    QVERIFY(waitFor(m_board->bumpOrder(id))); // served again

    // The simulator's own generated tickets are there too.
    QList<KdsTicketHistory> rows = history();
    rows.removeIf([&](const KdsTicketHistory &t) { return t.orderId != id; });
    QCOMPARE(rows.size(), 1);
    const KdsTicketHistory &t = rows[0];
    QCOMPARE(t.shownAt, shown);
    QCOMPARE(t.startedAt, std::optional(started));
    QCOMPARE(t.readyAt, std::optional(ready));
    QCOMPARE(t.bumpedAt, std::optional(ready));
    QCOMPARE(t.bumpedBy, "Aziz");
    QCOMPARE(t.servedAt, std::optional(served));
    QCOMPARE(t.servedBy, "Aziz");
    QCOMPARE(t.servedById, "cook-1");
    QCOMPARE(t.undos, 1);
    QCOMPARE(t.recalls, 0);
    QCOMPARE(t.late, std::optional(false));
    QCOMPARE(t.serviceMode, "DINE_IN");
    QVERIFY(!t.stations.isEmpty());
    QCOMPARE(t.lines.size(), 1);
    QCOMPARE(t.lines[0].startedAt, std::optional(lineStarted));
    QCOMPARE(t.lines[0].readyAt, std::optional(ready));
    QCOMPARE(eventKinds(id), (QStringList{"bump_start", "line_started", "line_ready", "ready", "bump_ready",
                                          "served", "undo", "served"}));
}

void TstHistoryRecording::aDisplayStartedAgainKeepsItsHistory()
{
    const QString done = addPlov();
    const QString cooking = addPlov();
    QVERIFY(startBoard());
    const qint64 shown = m_clock->now().toMSecsSinceEpoch();
    QVERIFY(waitFor(m_board->bumpOrder(done)));
    QVERIFY(waitFor(m_board->bumpOrder(done)));
    QVERIFY(waitFor(m_board->bumpOrder(cooking)));
    pass(1'000);
    const auto ours = [&] {
        QList<KdsTicketHistory> rows = history();
        rows.removeIf([&](const KdsTicketHistory &t) { return t.orderId != done && t.orderId != cooking; });
        return rows;
    };
    QCOMPARE(ours().size(), 2);
    stopBoard();

    // Started again: the ticket still on the board is the same row.
    m_clock->advance(10 * 60'000);
    QVERIFY(startBoard());
    QVERIFY(waitFor(m_board->bumpOrder(cooking)));
    const qint64 readyNow = m_clock->now().toMSecsSinceEpoch();
    const QList<KdsTicketHistory> rows = ours();
    QCOMPARE(rows.size(), 2);
    for (const KdsTicketHistory &t : rows) {
        QCOMPARE(t.shownAt, shown);
        QVERIFY(t.readyAt.has_value());
    }
    const auto second = std::find_if(rows.cbegin(), rows.cend(), [&](const KdsTicketHistory &t) { return t.orderId == cooking; });
    QCOMPARE(second->readyAt, std::optional(readyNow));
    QCOMPARE(second->startedAt, std::optional(shown));
}

// A rush: tickets pour in, the feed answers 0.7 s late while other screens
// announce changes every 0.3 s, and the bump bar bounces (two presses at
// once) and is held down (a press every 33 ms while the first is out). The
// history gets every ticket once and every step once.
void TstHistoryRecording::aRushRecordsEachTicketOnce()
{
    QStringList ids;
    for (int i = 0; i < 6; ++i)
        ids << addPlov();
    QVERIFY(startBoard());
    QSignalSpy events(m_container->read(wsClientProvider).get(), &WsClient::events);
    int bumpsHandled = 0;
    int asked = 0;
    int applied = 0;
    QList<qint64> dueAt; // when each feed answer leaves the server, on the fake clock
    connect(m_sim.get(), &PosSimulator::requestHandled, this, [&](const QString &method, const QString &target) {
        if (method == QLatin1String("PATCH") && target.contains(QLatin1String("/bump")))
            ++bumpsHandled;
        if (method == QLatin1String("GET") && target.startsWith(QLatin1String("/api/v1/kds/orders"))) {
            ++asked;
            dueAt << m_clock->elapsedMs() + 700;
        }
    });
    connect(m_board.get(), &KdsNotifier::feedLoaded, this, [&] { ++applied; });
    m_sim->setFeedDelay(700);
    m_sim->setEventStream(300);
    const qint64 start = m_clock->elapsedMs();
    int next = 0;
    int presses = 0;
    qint64 nextPress = start + 2'000;
    for (qint64 t = start; t < start + 90'000; t += 10) {
        m_clock->advance(10);
        const qint64 now = m_clock->elapsedMs();
        // What this step set off over the sockets lands before time moves on.
        const int eventsDue = int((now - start) / 300);
        const auto answersDue = std::count_if(dueAt.cbegin(), dueAt.cend(), [&](qint64 due) { return due <= now; });
        QVERIFY(QTest::qWaitFor([&] {
            return events.size() >= eventsDue && applied >= answersDue && (!m_board->isFeedRequestOut() || asked > applied);
        }, 10'000));
        QTest::qWait(0);
        if ((now - start) % 7'000 == 0 && ids.size() < 12)
            ids << addPlov();
        if (now < nextPress || next >= ids.size())
            continue;
        const QString id = ids[next];
        if (!m_board->state().findOrder(id))
            continue; // not on the board yet
        const int before = bumpsHandled;
        if (++presses % 2) {
            // A bouncing key: the second press lands while the first is out.
            (void)m_board->bumpOrder(id);
            (void)m_board->bumpOrder(id);
        } else {
            // A key held down whose repeats reach the board: a press every
            // 33 ms for as long as the first is out.
            (void)m_board->bumpOrder(id);
            for (int held = 0; held < 1'000 && bumpsHandled == before; held += 33) {
                m_clock->advance(33);
                (void)m_board->bumpOrder(id);
            }
        }
        QVERIFY(QTest::qWaitFor([&] { return bumpsHandled > before; }, 10'000));
        QTest::qWait(0);
        if (!m_board->state().findOrder(id))
            ++next; // served: the next ticket
        // The cook looks again once the board has had two feed answers.
        nextPress = m_clock->elapsedMs() + 3'000;
    }
    m_sim->setEventStream(0);
    m_sim->setFeedDelay(0);
    pass(5'000);
    QVERIFY2(next >= 3, qPrintable(QStringLiteral("%1 tickets served").arg(next)));

    QSet<QString> seen;
    for (const KdsTicketHistory &t : history()) {
        QVERIFY2(!seen.contains(t.orderId), qPrintable("twice: " + t.orderId));
        seen.insert(t.orderId);
    }
    for (const QString &id : std::as_const(ids))
        QVERIFY2(seen.contains(id), qPrintable("missing: " + id));
    for (int i = 0; i < next; ++i) {
        const QStringList kinds = eventKinds(ids[i]);
        QCOMPARE(kinds.count("served"), 1);
        QCOMPARE(kinds.count("bump_start"), 1);
        QCOMPARE(kinds.count("bump_ready"), 1);
        QCOMPARE(kinds.count("undo") + kinds.count("back") + kinds.count("line_back"), 0);
    }
    QVERIFY(!m_board->state().errorMessage);
    QVERIFY(m_history->isRecording());
}

QTEST_GUILESS_MAIN(TstHistoryRecording)
#include "tst_history_recording.moc"
