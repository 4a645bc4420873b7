// Scrolling a busy board: 60 tickets from the simulator on a 1920×1080 board,
// rendered by Qt Quick's software renderer (no GPU, as on a kitchen PC with
// a basic graphics chip). Each frame is one scroll step and one full software
// render; prints the item count, the two cold first frames and the spread of
// the rest. A smooth scroll needs every frame under 16.7 ms.
#include "PosSimulator.h"

#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

namespace {

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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

    PosSimulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    for (int i = 0; i < 60; ++i)
        sim.addOrder(ticket(i));

    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("preferences.json"));
    (void)store->setString("tarlon_kds.base_url", sim.baseUrl());
    (void)store->setStringList("tarlon_kds.group_ids", {"hot", "cold", "grill", "bar"});
    (void)store->setBool("tarlon_kds.logged_in", true);
    (void)store->setString("tarlon_kds.user_id", "e-1");
    (void)store->setString("locale", "en");
    AppContainer container;
    container.overrideWith(preferenceStoreProvider, borrowHolder(*store));

    QQuickView view;
    AppContainer::attach(view.engine(), &container);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1920, 1080);
    view.setSource(QUrl(QStringLiteral("qrc:/Kds/KdsBoardScreen.qml")));
    if (!view.rootObject()) {
        std::fprintf(stderr, "board did not load\n");
        return 1;
    }
    view.show();
    QObject *board = view.rootObject()->property("board").value<QObject *>();
    auto *columns = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("kds-board-columns"));
    if (!board || !columns
        || !waitUntil([&] { return board->property("body").toString() == QLatin1String("board"); }, 20'000)) {
        std::fprintf(stderr, "the board did not show its tickets\n");
        return 1;
    }
    waitUntil([] { return false; }, 1'500); // cards measure and settle

    // Every item of every card is walked when the board moves, so the
    // count is a figure to watch alongside the frame times.
    int items = 0;
    const std::function<void(QQuickItem *)> countItems = [&](QQuickItem *item) {
        ++items;
        for (QQuickItem *child : item->childItems())
            countItems(child);
    };
    countItems(columns);

    // A frame is the scroll step itself (bindings, layout, transforms) and
    // the full software render of the window, as a flick produces them.
    const double range = columns->property("contentHeight").toDouble() - columns->height();
    QList<double> frames;
    for (int i = 0; i < 241; ++i) {
        const double phase = (i % 120) / 119.0;
        QElapsedTimer t;
        t.start();
        columns->setProperty("contentY", std::max(0.0, range) * (i < 120 ? phase : 1.0 - phase));
        (void)view.grabWindow();
        frames.append(t.nsecsElapsed() / 1e6);
    }
    // The first two frames after the board settled (drawn in place, then
    // first moved) pay for cold caches; a flick is judged by the rest.
    const double first = frames.takeFirst();
    const double firstMove = frames.takeFirst();
    std::sort(frames.begin(), frames.end());
    const auto over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.7; });
    std::printf("board scroll, 60 tickets, 1920x1080, software renderer: %d items, scroll range %.0f px, "
                "first frames %.2f and %.2f ms, then median %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms, "
                "%lld of %lld frames over the 16.7 ms budget\n",
                items, range, first, firstMove, frames[frames.size() / 2], frames[int(frames.size() * 0.95)],
                frames[int(frames.size() * 0.99)], frames.last(), qlonglong(over), qlonglong(frames.size()));
    return 0;
}
