// Scrolling a busy board: 60 tickets from the simulator on a 1920×1080 board,
// rendered by Qt Quick's software renderer. Each frame is one scroll step and
// one full software render; prints the item count, the two cold first frames
// and the spread of the rest. A smooth scroll needs every frame under 16.7 ms.
#include "BoardBench.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

namespace {

QJsonObject ticket(int i)
{
    static const QStringList dishes{"p-plov", "p-lagman", "p-manti", "p-shurpa", "p-caesar", "p-borscht",
                                    "p-chuchvara", "p-mastava", "p-achichuk", "p-fries"};
    QJsonArray items;
    for (int k = 0; k < 2 + i % 5; ++k)
        items.append(QJsonObject{{"productId", dishes[(i + k) % dishes.size()]}, {"quantity", 1 + k % 3}});
    static const QStringList types{"DINE_IN", "TAKEAWAY", "DELIVERY"};
    return QJsonObject{{"orderType", types[i % 3]}, {"tableNumber", QString::number(1 + i % 20)},
                       {"ageMinutes", i % 30}, {"items", items}};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    QList<QJsonObject> tickets;
    for (int i = 0; i < 60; ++i)
        tickets << ticket(i);
    BoardBench::Rig rig;
    if (!rig.start(tickets, {"hot", "cold", "grill", "bar"}))
        return 1;
    QQuickItem *columns = rig.find(QStringLiteral("kds-board-columns"));
    if (!columns)
        return 1;

    // Every item of every card is walked when the board moves, so the
    // count is a figure to watch alongside the frame times.
    const int items = BoardBench::itemCount(columns);
    double first = 0;
    double firstMove = 0;
    double range = 0;
    const BoardBench::Frames frames = rig.scroll(columns, &first, &firstMove, &range);
    std::printf("board scroll, 60 tickets, 1920x1080, software renderer: %d items, scroll range %.0f px, "
                "first frames %.2f and %.2f ms, then median %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms, "
                "%lld of %lld frames over the 16.7 ms budget\n",
                items, range, first, firstMove, frames.median(), frames.p95(), frames.p99(), frames.max(),
                frames.over(), qlonglong(frames.ms.size()));
    return 0;
}
