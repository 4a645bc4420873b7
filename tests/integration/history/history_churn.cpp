// Records tickets into a history as fast as it can, through the store the
// display uses, for the kill test. After each batch reached the file it
// prints "C <n>": n tickets are committed. Runs until killed.
//   kds_history_churn <history file>
#include "core/async/Scheduler.h"
#include "features/history/data/KdsHistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kds_history_churn FILE\n");
        return 2;
    }
    KdsHistoryStore store(QString::fromLocal8Bit(argv[1]), SystemScheduler::instance());
    // Numbered on from what a run before committed.
    int committed = 0;
    int asked = 0;
    const QString run = QString::number(QDateTime::currentMSecsSinceEpoch());
    const auto batch = [&] {
        QList<KdsHistoryEvent> events;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 5; ++i, ++asked) {
            KdsHistoryEvent seen;
            seen.kind = KdsHistoryEventKind::seen;
            seen.orderId = run + QLatin1Char('-') + QString::number(asked);
            seen.firedAt = now - 60'000;
            seen.at = now;
            seen.stations = {QStringLiteral("hot")};
            seen.targetMinutes = 20;
            events << seen;
            KdsHistoryEvent ready = seen;
            ready.kind = KdsHistoryEventKind::lineReady;
            ready.lineId = QStringLiteral("l");
            ready.productName = QStringLiteral("Plov");
            events << ready;
            ready.kind = KdsHistoryEventKind::ready;
            ready.lineId.clear();
            events << ready;
        }
        store.record(events);
    };
    QObject::connect(&store, &KdsHistoryStore::recorded, &app, [&] {
        committed += 5;
        std::printf("C %d\n", committed);
        std::fflush(stdout);
        batch();
    });
    batch();
    batch();
    return QCoreApplication::exec();
}
