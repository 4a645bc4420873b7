// Kills a program that keeps recording into a history (kds_history_churn)
// with SIGKILL at random moments, over and over on the same file. After each
// kill the file must open as it is (never moved aside), pass SQLite's
// integrity check, and hold at least every batch the program saw committed.
//
// A SIGKILL ends the process, not the kernel: this proves the writes are
// atomic for the program (the write-ahead log at work), not that the disk
// honours its syncs.
//
// KDS_HISTORY_KILLS sets the number of kills (default 25), KDS_HISTORY_KILL_SEED
// the random seed (printed, so a failing run can be repeated).
#include "features/history/data/KdsHistoryDatabase.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <signal.h>

class TstHistoryKills : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileSurvivesKillsDuringWrites()
    {
        const QString churn = QCoreApplication::applicationDirPath() + QStringLiteral("/kds_history_churn");
        QVERIFY2(QFile::exists(churn), qPrintable(churn + " is not built"));
        const int kills =
            qEnvironmentVariableIsSet("KDS_HISTORY_KILLS") ? qEnvironmentVariableIntValue("KDS_HISTORY_KILLS") : 25;
        const quint32 seed = qEnvironmentVariableIsSet("KDS_HISTORY_KILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KDS_HISTORY_KILL_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("history kills: %d, seed %u (KDS_HISTORY_KILL_SEED repeats the run)", kills, seed);
        QRandomGenerator random(seed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tarlon-kds/p.sqlite"));
        qsizetype before = 0;
        int killedMidStart = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess process;
            process.start(churn, {path});
            QVERIFY2(process.waitForStarted(5'000), qPrintable(process.errorString()));
            // Line 0 kills it while it opens the file; else after a few commits.
            const int killOnLine = random.bounded(8) == 0 ? 0 : 1 + int(random.bounded(40));
            QByteArray output;
            if (killOnLine > 0) {
                const bool reached = QTest::qWaitFor([&] {
                    output += process.readAllStandardOutput();
                    return output.count('\n') >= killOnLine || process.state() == QProcess::NotRunning;
                }, 20'000);
                QVERIFY2(reached, "the churn program stopped talking");
                // Somewhere inside the next transaction.
                QTest::qWait(int(random.bounded(3)));
            } else {
                ++killedMidStart;
            }
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(5'000));
            output += process.readAllStandardOutput();
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            int committed = 0;
            for (const QByteArray &line : output.split('\n'))
                if (line.startsWith("C "))
                    committed = line.mid(2).toInt();

            KdsHistoryDatabase db(path, KdsHistoryDatabase::Mode::readWrite);
            QVERIFY2(db.open(), qPrintable(QStringLiteral("kill %1 (seed %2): %3").arg(kill).arg(seed).arg(db.error())));
            QVERIFY2(db.movedAsidePath().isEmpty(), qPrintable(QStringLiteral("moved aside after kill %1").arg(kill)));
            QCOMPARE(db.integrityCheck(), QStringLiteral("ok"));
            const qsizetype now = db.tickets(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                             false).size();
            QVERIFY2(now >= before + committed,
                     qPrintable(QStringLiteral("kill %1 (seed %2): %3 tickets, %4 before and %5 committed since")
                                    .arg(kill).arg(seed).arg(now).arg(before).arg(committed)));
            before = now;
        }
        QVERIFY2(before > 0, "nothing was ever committed");
        qInfo("%lld tickets after %d kills (%d while opening)", qlonglong(before), kills, killedMidStart);
    }
};

QTEST_GUILESS_MAIN(TstHistoryKills)
#include "tst_history_kills.moc"
