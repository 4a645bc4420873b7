// Scrolling a busy board: 60 tickets from the simulator on a 1920×1080 board,
// rendered by Qt Quick's software renderer (no GPU, as on a kitchen PC with
// a basic graphics chip). Each frame is one scroll step and one full software
// render; prints the item count, the two cold first frames and the spread of
// the rest. A smooth scroll needs every frame under 16.7 ms.
// The baseline is the board as it was when every ticket kept its card, those
// out of view hidden (bench/baseline/); the board now builds only the cards
// near the view. Measured in the same run: the two take turns, five rounds
// each (KDS_SCROLL_ROUNDS), so that a change of the machine's load hits both,
// and the middle round's figures are printed last.
#include "PosSimulator.h"
#include "SlicedIncubation.h"

#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

namespace {

// A 60 Hz display.
constexpr double kFrameMs = 1000.0 / 60;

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

// Loads the baseline's board in place of the module's own.
class BaselineBoard : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        const QString name = url.fileName();
        if (type == QmlFile && url.scheme() == QLatin1String("qrc") && url.path().startsWith(QLatin1String("/Kds/"))
            && name == QLatin1String("KdsBoardScreen.qml"))
            return QUrl(QStringLiteral("qrc:/bench-baseline/") + name);
        return url;
    }
};

struct Scroll {
    int items = 0;
    int drawn = 0; // visible at the top of the board
    int cards = 0; // built at the top of the board
    double range = 0;
    double first = 0;
    double firstMove = 0;
    QList<double> frames; // sorted
};

std::optional<Scroll> scroll(AppContainer &container, bool baseline)
{
    // As the display does: cards ahead of the view are built in slices.
    SlicedIncubation incubation; // outlives the engine, which lets go of it
    QQuickView view;
    BaselineBoard interceptor;
    if (baseline)
        view.engine()->addUrlInterceptor(&interceptor);
    view.engine()->setIncubationController(&incubation);
    AppContainer::attach(view.engine(), &container);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1920, 1080);
    view.setSource(QUrl(QStringLiteral("qrc:/Kds/KdsBoardScreen.qml")));
    if (!view.rootObject()) {
        std::fprintf(stderr, "board did not load\n");
        return std::nullopt;
    }
    view.show();
    QObject *board = view.rootObject()->property("board").value<QObject *>();
    auto *columns = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("kds-board-columns"));
    if (!board || !columns
        || !waitUntil([&] { return board->property("body").toString() == QLatin1String("board"); }, 20'000)) {
        std::fprintf(stderr, "the board did not show its tickets\n");
        return std::nullopt;
    }
    waitUntil([] { return false; }, 1'500); // cards measure and settle

    // Every item of every card is walked when the board moves, so the
    // count is a figure to watch alongside the frame times.
    Scroll result;
    const std::function<void(QQuickItem *)> countItems = [&](QQuickItem *item) {
        ++result.items;
        if (item->isVisible())
            ++result.drawn;
        if (item->objectName().startsWith(QLatin1String("kds-ticket-")) && item->property("ticket").isValid())
            ++result.cards;
        for (QQuickItem *child : item->childItems())
            countItems(child);
    };
    countItems(columns);

    // A frame is the scroll step itself (bindings, layout, transforms) and
    // the full software render of the window, as a flick produces them. As
    // on a display, a frame is due every 16.7 ms and the event loop runs in
    // between (timers, cards built ahead of the view); a frame counts from
    // when it was due, so work between frames that holds one up is charged
    // to it, and a frame that overran skips to the next due time.
    result.range = columns->property("contentHeight").toDouble() - columns->height();
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return clock.nsecsElapsed() / 1e6; };
    double due = now();
    for (int i = 0; i < 241; ++i) {
        const double phase = (i % 120) / 119.0;
        while (now() < due) {
            QEventLoop idle;
            QTimer::singleShot(std::max(0, int(due - now())), Qt::PreciseTimer, &idle, &QEventLoop::quit);
            idle.exec();
        }
        columns->setProperty("contentY", std::max(0.0, result.range) * (i < 120 ? phase : 1.0 - phase));
        (void)view.grabWindow();
        const double end = now();
        result.frames.append(end - due);
        do
            due += kFrameMs;
        while (due < end);
    }
    // The first two frames after the board settled (drawn in place, then
    // first moved) pay for cold caches; a flick is judged by the rest.
    result.first = result.frames.takeFirst();
    result.firstMove = result.frames.takeFirst();
    std::sort(result.frames.begin(), result.frames.end());
    if (baseline)
        view.engine()->removeUrlInterceptor(&interceptor);
    return result;
}

double p95(const Scroll &s) { return s.frames[int(s.frames.size() * 0.95)]; }
double median(const Scroll &s) { return s.frames[s.frames.size() / 2]; }
qsizetype overBudget(const Scroll &s)
{
    return std::count_if(s.frames.begin(), s.frames.end(), [](double ms) { return ms > 16.7; });
}

void print(const char *label, const Scroll &s)
{
    std::printf("board scroll, 60 tickets, 1920x1080, software renderer, %s: %d items in %d built cards "
                "(%d items drawn at the top), scroll range %.0f px, "
                "first frames %.2f and %.2f ms, then median %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms, "
                "%lld of %lld frames over the 16.7 ms budget\n",
                label, s.items, s.cards, s.drawn, s.range, s.first, s.firstMove, median(s), p95(s),
                s.frames[int(s.frames.size() * 0.99)], s.frames.last(), qlonglong(overBudget(s)),
                qlonglong(s.frames.size()));
}

// The middle round's figure: a shared machine's bursts of load hit single rounds.
double middle(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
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

    const int asked = qEnvironmentVariableIntValue("KDS_SCROLL_ROUNDS");
    const int rounds = asked > 0 ? asked : 5;
    QList<double> p95s[2], medians[2], overs[2];
    for (int round = 0; round < rounds; ++round) {
        // Each takes the lead in turn, so a change of the machine's load hits both.
        for (const bool baseline : {round % 2 == 0, round % 2 != 0}) {
            const std::optional<Scroll> result = scroll(container, baseline);
            if (!result)
                return 1;
            print(baseline ? "baseline (every ticket keeps its card)" : "current (cards near the view)", *result);
            p95s[baseline] << p95(*result);
            medians[baseline] << median(*result);
            overs[baseline] << double(overBudget(*result));
        }
    }
    std::printf("middle of %d rounds: current median %.2f ms, p95 %.2f ms, %.0f frames over budget; "
                "baseline median %.2f ms, p95 %.2f ms, %.0f frames over budget; goal p95 under 16.7 ms\n",
                rounds, middle(medians[0]), middle(p95s[0]), middle(overs[0]), middle(medians[1]), middle(p95s[1]),
                middle(overs[1]));
    return 0;
}
