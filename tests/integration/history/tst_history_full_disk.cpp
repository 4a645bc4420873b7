// The history on a disk that fills up (a small tmpfs): recording stops with
// one warning however much more the board publishes, and the board goes on
// taking feeds and the cooks' actions as before.
//
// Mounting needs root; the test runs in a mount namespace of its own, so
// nothing it mounts outlives it. Elsewhere it skips and says why.
#include "features/history/data/KdsHistoryStore.h"
#include "features/history/presentation/store/KdsHistoryRecorder.h"

#include "BoardFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString g_cannotMount;

// Before QCoreApplication: unshare needs a process with one thread.
void enterOwnMountNamespace()
{
    if (geteuid() != 0)
        g_cannotMount = QStringLiteral("needs root to mount a small tmpfs");
    else if (unshare(CLONE_NEWNS) != 0)
        g_cannotMount = QStringLiteral("cannot make a mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        g_cannotMount = QStringLiteral("cannot make mounts private: ") + QString::fromLocal8Bit(std::strerror(errno));
}

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
void captureWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("kds.history"))
        g_warnings << message;
    else if (g_previous)
        g_previous(type, context, message);
}

// Many tickets with long dish names, every line at `status`: each board
// after the first moves every line, and every move is an event to write.
KdsFeedDto bigBoard(int round, const QString &status)
{
    QList<KdsOrderDto> orders;
    for (int o = 0; o < 40; ++o) {
        QList<KdsOrderItemDto> lines;
        for (int l = 0; l < 4; ++l) {
            KdsOrderItemDto line = BoardData::line(QStringLiteral("r%1-o%2-l%3").arg(round).arg(o).arg(l), status);
            line.productName = QString(600, QLatin1Char('a' + l));
            lines << line;
        }
        orders << BoardData::order(QStringLiteral("r%1-o%2").arg(round).arg(o), QStringLiteral("IN_PROGRESS"), lines,
                                   o % 50);
    }
    return BoardData::feed(orders);
}

} // namespace

class TstHistoryFullDisk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordingStopsOnceTheBoardGoesOn()
    {
        if (!g_cannotMount.isEmpty())
            QSKIP(qPrintable(g_cannotMount));
        QTemporaryDir base;
        const QString disk = base.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        if (mount("kds-history-test", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=192k,mode=0755") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno))));
        const auto unmount = qScopeGuard([&] { umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        g_warnings.clear();
        g_previous = qInstallMessageHandler(captureWarnings);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previous); });

        BoardFixture board;
        auto history = std::make_shared<KdsHistoryStore>(disk + QStringLiteral("/tarlon-kds/p.sqlite"), board.scheduler);
        KdsHistoryRecorder recorder(*board.notifier, nullptr, history, board.config, board.session, board.scheduler);
        board.start(bigBoard(0, QStringLiteral("PENDING")));

        const QStringList steps{QStringLiteral("COOKING"), QStringLiteral("READY"), QStringLiteral("PENDING")};
        int round = 0;
        for (; round < 60 && history->isRecording(); ++round) {
            (void)board.notifier->refresh(true);
            board.answerFeed(bigBoard(round / 3, steps[round % 3]));
            // What was asked reached the worker before the next board.
            (void)TestSupport::waitFor(history->integrityCheck());
        }
        QVERIFY2(!history->isRecording(), "the disk never filled up");
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings[0].contains(QStringLiteral("recording stops, the board carries on"))
                     && g_warnings[0].contains(QStringLiteral("full")),
                 qPrintable(g_warnings[0]));

        // The board goes on: feeds apply, a bump goes out and lands.
        for (int more = 0; more < 5; ++more) {
            (void)board.notifier->refresh(true);
            board.answerFeed(bigBoard(100 + more, QStringLiteral("PENDING")));
        }
        QCOMPARE(board.state().orders.size(), 40);
        QVERIFY(board.order(QStringLiteral("r104-o3")));
        (void)board.notifier->bumpOrder(QStringLiteral("r104-o3"));
        QCOMPARE(board.api.count(QStringLiteral("bumpOrder")), 1);
        QCOMPARE(g_warnings.size(), 1);
        // What reached the file before is whole.
        auto check = history->integrityCheck();
        QVERIFY(TestSupport::waitFor(check));
        QCOMPARE(check.result(), QStringLiteral("ok"));
    }
};

int main(int argc, char *argv[])
{
    enterOwnMountNamespace();
    QCoreApplication app(argc, argv);
    TstHistoryFullDisk test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_history_full_disk.moc"
