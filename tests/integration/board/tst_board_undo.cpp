// Undo and recall of a bump over the real stack against the POS simulator on
// 127.0.0.1: the server must hold the earlier status afterwards.
#include "BoardOnSimulator.h"

#include "core/network/WsClient.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/presentation/store/KdsBumpHistory.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// Each test takes the board store and the bump history from one container, bumps a ticket through
// the first and recalls it through the second. Results are checked in the simulator's own JSON as
// well as on the board, because a store that only restored its local copy would otherwise pass.
class TestBoardUndo : public BoardOnSimulator {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void recallPutsServerBackToEarlierStatus_data();
    void recallPutsServerBackToEarlierStatus();
    void refusedRecallChangesNothingAndSaysWhy();

private:
    bool startBoard();
    // Bumps the ticket once and waits for the store's follow-up refresh.
    bool bump(const QString &orderId);
    QString serverStatus(const QString &orderId) const;
    QStringList serverLineStatuses(const QString &orderId) const;

    std::shared_ptr<KdsNotifier> m_board;
    std::shared_ptr<KdsBumpHistory> m_history;
};

void TestBoardUndo::init()
{
    setUpKitchen();
}

void TestBoardUndo::cleanup()
{
    // The test's references go before tearDownKitchen, which resets the container first and only
    // then the preference store and clock that the container borrows.
    m_history.reset();
    m_board.reset();
    tearDownKitchen();
}

bool TestBoardUndo::startBoard()
{
    m_board = m_container->read(kdsNotifierProvider);
    m_history = m_container->read(kdsBumpHistoryProvider);
    // Zero milliseconds is enough to run the first refresh, which waits on the fake clock for
    // someone to advance it.
    m_clock->advance(0);
    // The end of loading alone doesn't prove an answer came; lastSuccessAt has a value only once a
    // load succeeded.
    return QTest::qWaitFor([&] { return !m_board->state().isLoading; }, 10'000)
        && m_board->state().lastSuccessAt.has_value();
}

bool TestBoardUndo::bump(const QString &orderId)
{
    return TestSupport::waitFor(m_board->bumpOrder(orderId));
}

QString TestBoardUndo::serverStatus(const QString &orderId) const
{
    // Asks the simulator object directly, so the board's own idea of the status can't leak into
    // the result.
    return m_sim->orderJson(orderId).value("status").toString();
}

QStringList TestBoardUndo::serverLineStatuses(const QString &orderId) const
{
    QStringList out;
    for (const QJsonValue &line : m_sim->orderJson(orderId).value("items").toArray())
        out << line.toObject().value("itemStatus").toString();
    return out;
}

void TestBoardUndo::recallPutsServerBackToEarlierStatus_data()
{
    QTest::addColumn<int>("bumps");
    QTest::addColumn<QString>("statusBefore");
    QTest::addColumn<QString>("linesBefore");

    // Each bump moves the ticket one step and recall undoes just the last. With two bumps it goes
    // NEW, IN_PROGRESS, READY, so recall must land on IN_PROGRESS with its line COOKING.
    QTest::newRow("started, back to new") << 1 << "NEW" << "PENDING";
    QTest::newRow("finished, back to cooking") << 2 << "IN_PROGRESS" << "COOKING";
    QTest::newRow("served, back to ready") << 3 << "READY" << "READY";
}

void TestBoardUndo::recallPutsServerBackToEarlierStatus()
{
    QFETCH(int, bumps);
    QFETCH(QString, statusBefore);
    QFETCH(QString, linesBefore);

    // Added before the board starts, so the first load already brings the ticket and no live event
    // is needed.
    const QString id =
        m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}}).value("id").toString();
    QVERIFY(startBoard());
    QVERIFY(m_board->state().findOrder(id));
    for (int i = 0; i < bumps; ++i)
        QVERIFY(bump(id));
    // Several bumps of one ticket leave one record: after three bumps the size is still 1.
    QCOMPARE(m_history->records().size(), 1);
    // Without this, a bump that never reached the server would let the comparison after the recall
    // pass.
    QVERIFY(serverStatus(id) != statusBefore);

    auto recalled = m_history->recall(id);
    QVERIFY(TestSupport::waitFor(recalled));
    QVERIFY(recalled.result());
    QCOMPARE(serverStatus(id), statusBefore);
    // The ticket has a single line, so the joined text is one status without a comma.
    QCOMPARE(serverLineStatuses(id).join(','), linesBefore);
    // Back on the board with the refresh that followed, and off the list.
    const OrderEntity *back = m_board->state().findOrder(id);
    QVERIFY(back);
    QCOMPARE(wire(back->status), statusBefore);
    QVERIFY(m_history->records().isEmpty());
}

void TestBoardUndo::refusedRecallChangesNothingAndSaysWhy()
{
    const QString id =
        m_sim->addOrder(QJsonObject{{"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}}).value("id").toString();
    QVERIFY(startBoard());
    QVERIFY(bump(id)); // cooking
    // The cancel comes after the bump, so the history still offers a recall that the server will
    // refuse.
    QVERIFY(!m_sim->cancelOrder(id).isEmpty()); // the POS cancels it meanwhile
    // The cancellation is loaded before the snapshot is taken; otherwise a later refresh could
    // change the orders and hide whether the recall did.
    QVERIFY(TestSupport::waitFor(m_board->refresh(true)));
    const QList<OrderEntity> board = m_board->state().orders;
    QVERIFY(m_board->state().findOrder(id));

    auto recalled = m_history->recall(id);
    QVERIFY(TestSupport::waitFor(recalled));
    // A refusal finishes the future normally with false, so the wait above succeeds in both cases.
    QVERIFY(!recalled.result());
    // The repository's fixed message for a refused recall.
    QCOMPARE(m_board->errorMessageText(), QStringLiteral("Recall muvaffaqiyatsiz"));
    QVERIFY(m_board->state().orders == board);
    QVERIFY(m_history->find(id)); // still there to try again
}

QTEST_GUILESS_MAIN(TestBoardUndo)
#include "tst_board_undo.moc"
