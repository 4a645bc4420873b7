// The board's items section under load: 60 tickets of 12 lines each (720
// rows of the line feed) at 1920×1080 in the software renderer. Prints the
// frames of a scroll through the feed next to those of the Orders board over
// the same tickets, and the time to switch from Orders to Items next to one
// still frame of the Orders board, all measured in the same run. A smooth
// scroll needs the 95th percentile under 16.7 ms.
#include "BoardBench.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

namespace {

constexpr int kTickets = 60;
constexpr int kLines = 12;

// Twelve lines over the four stations; the display is bound to three, so
// the bar's drinks are other-station lines.
QJsonObject ticket(int i)
{
    static const QStringList dishes{"p-plov", "p-lagman", "p-caesar", "p-shashlik-lamb", "p-manti", "p-green-tea",
                                    "p-shurpa", "p-olivier", "p-steak", "p-borscht", "p-lula", "p-lemonade",
                                    "p-chuchvara", "p-suzma", "p-wings"};
    QJsonArray items;
    for (int k = 0; k < kLines; ++k)
        items.append(QJsonObject{{"productId", dishes[(i + k) % dishes.size()]}, {"quantity", 1 + (i + k) % 3}});
    static const QStringList types{"DINE_IN", "TAKEAWAY", "DELIVERY"};
    QJsonObject o{{"orderType", types[i % 3]}, {"tableNumber", 1 + i % 20}, {"ageMinutes", i % 40},
                  {"items", items}};
    if (i % 5 == 0)
        o.insert("notes", "Allergy: nuts");
    return o;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    QList<QJsonObject> tickets;
    for (int i = 0; i < kTickets; ++i)
        tickets << ticket(i);
    BoardBench::Rig rig;
    if (!rig.start(tickets, {"hot", "cold", "grill"}, false))
        return 1;
    QObject *board = rig.board();
    QQuickItem *columns = rig.find(QStringLiteral("kds-board-columns"));
    if (!columns)
        return 1;

    // Both scroll at the fastest flick Qt Quick gives, a frame at a time at
    // 60 frames a second.
    const double step = columns->property("maximumFlickVelocity").toDouble() / 60;

    // The baseline: the Orders board over the same tickets, and one still
    // frame of it.
    double first = 0;
    double firstMove = 0;
    double range = 0;
    const BoardBench::Frames orders = rig.scroll(columns, &first, &firstMove, &range, step);
    QList<double> still;
    for (int i = 0; i < 21; ++i)
        still << rig.frame([] {});

    // A switch is the section change and the first full frame of the feed.
    // The section left is deleted later, on the event loop: let that happen
    // outside the timing, as it does between a cook's taps.
    QList<double> toItemsCpu;
    const auto show = [&](const char *section) {
        double cpu = 0;
        const double ms = rig.frame([&] { board->setProperty("section", QString::fromLatin1(section)); }, &cpu);
        if (qstrcmp(section, "items") == 0)
            toItemsCpu << cpu;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return ms;
    };
    const double firstSwitch = show("items");
    QQuickItem *list = rig.find(QStringLiteral("kds-items-list"));
    if (!list || list->property("count").toInt() != kTickets * kLines) {
        std::fprintf(stderr, "the items section did not list %d lines\n", kTickets * kLines);
        return 1;
    }
    QList<double> toOrders;
    QList<double> toItems;
    for (int i = 0; i < 10; ++i) {
        toOrders << show("orders");
        toItems << show("items");
    }

    list = rig.find(QStringLiteral("kds-items-list"));
    const int items = BoardBench::itemCount(list);
    QList<double> stillItems;
    for (int i = 0; i < 21; ++i)
        stillItems << rig.frame([] {});
    double itemsFirst = 0;
    double itemsFirstMove = 0;
    double itemsRange = 0;
    const BoardBench::Frames feed = rig.scroll(list, &itemsFirst, &itemsFirstMove, &itemsRange, step);

    std::printf("items scroll, %d tickets x %d lines, 1920x1080, software renderer, %.0f px a frame over %.0f px: "
                "%d items, first frames %.2f and %.2f ms, then median %.2f ms, p95 %.2f ms, p99 %.2f ms, "
                "max %.2f ms, %lld of %lld frames over the 16.7 ms budget; CPU median %.2f ms, p95 %.2f ms\n",
                kTickets, kLines, step, itemsRange, items, itemsFirst, itemsFirstMove, feed.median(), feed.p95(),
                feed.p99(), feed.max(), feed.over(), qlonglong(feed.ms.size()), feed.cpuMedian(), feed.cpuP95());
    std::printf("  baseline, the Orders board over the same tickets, %.0f px a frame over %.0f px: median %.2f ms, "
                "p95 %.2f ms, max %.2f ms, %lld of %lld frames over the budget; CPU median %.2f ms, p95 %.2f ms\n",
                step, range, orders.median(), orders.p95(), orders.max(), orders.over(), qlonglong(orders.ms.size()),
                orders.cpuMedian(), orders.cpuP95());
    std::printf("  one still frame: of the Items section %.2f ms, of the Orders board %.2f ms\n", median(stillItems),
                median(still));
    std::printf("switch Orders -> Items (section change and first frame): first %.2f ms, then median %.2f ms "
                "(CPU %.2f ms); baseline, back to Orders (showing the kept columns) median %.2f ms\n",
                firstSwitch, median(toItems), median(toItemsCpu), median(toOrders));
    return 0;
}
