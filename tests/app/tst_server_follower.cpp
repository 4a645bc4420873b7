// When the display starts looking for its server elsewhere.
#include "ServerFollower.h"
#include "features/kds/presentation/store/KdsState.h"

#include <QtTest>

class TestServerFollower : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unreachable_data()
    {
        QTest::addColumn<qint64>("sinceSuccessMs"); // -1: never loaded
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("fresh") << qint64(5'000) << 1 << false;
        QTest::newRow("20 s without data is not stale yet") << qint64(20'000) << 4 << false;
        // The limit is exclusive: with four failures in both rows, 20,000 ms since the last
        // success still passes and 20,001 ms does not.
        QTest::newRow("stale") << qint64(20'001) << 4 << true;
        QTest::newRow("never loaded, three tries") << qint64(-1) << 3 << false;
        QTest::newRow("never loaded, four tries") << qint64(-1) << 4 << true;
    }
    void unreachable()
    {
        QFETCH(qint64, sinceSuccessMs);
        QFETCH(int, failures);
        QFETCH(bool, unreachable);
        // The current time is passed in, so a fixed value makes each age exact to the millisecond.
        const QDateTime now(QDate(2026, 3, 14), QTime(12, 0));
        KdsState board;
        // A negative age leaves lastSuccessAt at its default, as before a first load. Then the
        // failure count decides: three are tolerated, four are not.
        if (sinceSuccessMs >= 0)
            board.lastSuccessAt = now.addMSecs(-sinceSuccessMs);
        board.consecutiveFailures = failures;
        QCOMPARE(ServerFollower::serverUnreachable(board, now), unreachable);
    }
};

QTEST_GUILESS_MAIN(TestServerFollower)
#include "tst_server_follower.moc"
