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
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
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

// Milliseconds, sorted, with the figures a scroll is judged by.
struct Frames {
    QList<double> ms;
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
    bool start(const QList<QJsonObject> &tickets, const QStringList &stations)
    {
        if (!m_sim.start()) {
            std::fprintf(stderr, "simulator did not start\n");
            return false;
        }
        for (const QJsonObject &t : tickets)
            m_sim.addOrder(t);
        m_store = PreferenceStore::open(m_dir.filePath("preferences.json"));
        (void)m_store->setString("tarlon_kds.base_url", m_sim.baseUrl());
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
    QQuickItem *find(const QString &key) const { return m_view.rootObject()->findChild<QQuickItem *>(key); }

    // One frame: whatever `step` changes, then the full software render.
    double frame(const std::function<void()> &step)
    {
        QElapsedTimer t;
        t.start();
        step();
        (void)m_view.grabWindow();
        return t.nsecsElapsed() / 1e6;
    }

    // 120 frames from the top to the bottom of the flickable and 120 back, as
    // a cook flicks through it. A list measures its rows as they come, so its
    // extent is read again on every frame. The first two frames (drawn in
    // place, then first moved) pay for cold caches and are returned apart.
    Frames scroll(QQuickItem *flickable, double *first, double *firstMove, double *range)
    {
        const auto top = [flickable] {
            return flickable->property("originY").toDouble() - flickable->property("topMargin").toDouble();
        };
        const auto extent = [flickable] {
            return flickable->property("contentHeight").toDouble() + flickable->property("topMargin").toDouble()
                   + flickable->property("bottomMargin").toDouble() - flickable->height();
        };
        Frames frames;
        for (int i = 0; i < 241; ++i) {
            const double phase = (i % 120) / 119.0;
            frames.ms.append(frame([&] {
                flickable->setProperty("contentY", top() + std::max(0.0, extent()) * (i < 120 ? phase : 1.0 - phase));
            }));
        }
        *range = extent();
        *first = frames.ms.takeFirst();
        *firstMove = frames.ms.takeFirst();
        std::sort(frames.ms.begin(), frames.ms.end());
        return frames;
    }

private:
    PosSimulator m_sim;
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    AppContainer m_container;
    QQuickView m_view;
    QObject *m_board = nullptr;
};

} // namespace BoardBench
