#pragma once

// What the board benchmarks share: the simulator with a kitchen of tickets,
// the board screen in a 1920×1080 window rendered by Qt Quick's software
// renderer (no GPU, as on a kitchen PC with a basic graphics chip), and a
// frame as a scroll produces it: the scroll step (bindings, layout,
// delegates) and the full render of the window.
#include "PosSimulator.h"

#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>

namespace BoardBench {

inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Every item under root, itself included: each is walked when the view moves.
inline int itemCount(QQuickItem *root)
{
    int count = 1;
    for (QQuickItem *child : root->childItems())
        count += itemCount(child);
    return count;
}

// Milliseconds, sorted, with the figures a scroll is judged by: wall time,
// and the time the thread had the CPU, which the other work of a shared
// machine does not inflate.
struct Frames {
    QList<double> ms;
    QList<double> cpu;
    double cpuMedian() const { return cpu[cpu.size() / 2]; }
    double cpuP95() const { return cpu[int(cpu.size() * 0.95)]; }
    double median() const { return ms[ms.size() / 2]; }
    double p95() const { return ms[int(ms.size() * 0.95)]; }
    double p99() const { return ms[int(ms.size() * 0.99)]; }
    double max() const { return ms.last(); }
    qlonglong over(double budget = 16.7) const
    {
        return std::count_if(ms.cbegin(), ms.cend(), [budget](double v) { return v > budget; });
    }
};

// The board screen over a simulator holding the given tickets, signed in
// and bound to the given stations.
class Rig {
public:
    // sampleOrders false: the simulator's menu and stations without its own
    // sample orders, so the board holds exactly the given tickets.
    bool start(const QList<QJsonObject> &tickets, const QStringList &stations, bool sampleOrders = true)
    {
        PosSimulatorOptions options;
        if (!sampleOrders) {
            QFile builtIn(QStringLiteral(":/pos-sim/kitchen.json"));
            QFile kitchen(m_dir.filePath("kitchen.json"));
            if (!builtIn.open(QIODevice::ReadOnly) || !kitchen.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "no kitchen for the simulator\n");
                return false;
            }
            QJsonObject fixture = QJsonDocument::fromJson(builtIn.readAll()).object();
            fixture.remove(QStringLiteral("orders"));
            kitchen.write(QJsonDocument(fixture).toJson());
            options.fixturePath = kitchen.fileName();
        }
        m_sim = std::make_unique<PosSimulator>(options);
        if (!m_sim->start()) {
            std::fprintf(stderr, "simulator did not start\n");
            return false;
        }
        for (const QJsonObject &t : tickets)
            m_sim->addOrder(t);
        m_store = PreferenceStore::open(m_dir.filePath("preferences.json"));
        (void)m_store->setString("tarlon_kds.base_url", m_sim->baseUrl());
        (void)m_store->setStringList("tarlon_kds.group_ids", stations);
        (void)m_store->setBool("tarlon_kds.logged_in", true);
        (void)m_store->setString("tarlon_kds.user_id", "e-1");
        (void)m_store->setString("locale", "en");
        m_container.overrideWith(preferenceStoreProvider, borrowHolder(*m_store));

        AppContainer::attach(m_view.engine(), &m_container);
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.resize(1920, 1080);
        m_view.setSource(QUrl(QStringLiteral("qrc:/Kds/KdsBoardScreen.qml")));
        if (!m_view.rootObject()) {
            std::fprintf(stderr, "board did not load\n");
            return false;
        }
        m_view.show();
        m_board = m_view.rootObject()->property("board").value<QObject *>();
        if (!m_board
            || !waitUntil([this] { return m_board->property("body").toString() == QLatin1String("board"); }, 20'000)) {
            std::fprintf(stderr, "the board did not show its tickets\n");
            return false;
        }
        waitUntil([] { return false; }, 1'500); // cards measure and settle
        return true;
    }

    QQuickView &view() { return m_view; }
    // The board screen's controller.
    QObject *board() const { return m_board; }
    // The shown item of this key: one of a section just left may still wait
    // for its deletion.
    QQuickItem *find(const QString &key) const
    {
        for (QQuickItem *item : m_view.rootObject()->findChildren<QQuickItem *>(key))
            if (item->isVisible())
                return item;
        return nullptr;
    }

    // One frame: whatever `step` changes, then the full software render;
    // its wall time, and its CPU time when asked.
    double frame(const std::function<void()> &step, double *cpu = nullptr)
    {
        const double cpuBefore = threadCpuMs();
        QElapsedTimer t;
        t.start();
        step();
        (void)m_view.grabWindow();
        const double wall = t.nsecsElapsed() / 1e6;
        if (cpu)
            *cpu = threadCpuMs() - cpuBefore;
        return wall;
    }

    // 120 frames from the top down and 120 back, as a cook flicks through
    // it: over the whole flickable, or `step` pixels a frame when given (the
    // fastest flick moves maximumFlickVelocity / 60 a frame). A list
    // measures its rows as they come, so its extent is read again on every
    // frame. The first two frames (drawn in place, then first moved) pay for
    // cold caches and are returned apart.
    Frames scroll(QQuickItem *flickable, double *first, double *firstMove, double *range, double step = 0)
    {
        const auto top = [flickable] {
            return flickable->property("originY").toDouble() - flickable->property("topMargin").toDouble();
        };
        const auto span = [flickable, step] {
            const double extent = flickable->property("contentHeight").toDouble()
                                  + flickable->property("topMargin").toDouble()
                                  + flickable->property("bottomMargin").toDouble() - flickable->height();
            return std::max(0.0, step > 0 ? std::min(extent, 119 * step) : extent);
        };
        Frames frames;
        for (int i = 0; i < 241; ++i) {
            const double phase = (i % 120) / 119.0;
            double cpu = 0;
            frames.ms.append(frame([&] {
                flickable->setProperty("contentY", top() + span() * (i < 120 ? phase : 1.0 - phase));
            }, &cpu));
            frames.cpu.append(cpu);
        }
        *range = span();
        *first = frames.ms.takeFirst();
        *firstMove = frames.ms.takeFirst();
        frames.cpu.remove(0, 2);
        std::sort(frames.ms.begin(), frames.ms.end());
        std::sort(frames.cpu.begin(), frames.cpu.end());
        return frames;
    }

private:
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PosSimulator> m_sim;
    std::unique_ptr<PreferenceStore> m_store;
    AppContainer m_container;
    QQuickView m_view;
    QObject *m_board = nullptr;
};

} // namespace BoardBench
