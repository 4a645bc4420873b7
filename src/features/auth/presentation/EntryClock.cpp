/*
 * Keeps the current time for the entry screen, refreshed each second by a scheduler that
 * componentComplete() picks and start() uses.
 */
#include "EntryClock.h"

#include "core/async/Scheduler.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"

#include <QQmlEngine>

EntryClock::EntryClock(QObject *parent) : QObject(parent), m_now(QDateTime::currentDateTime()) {}

EntryClock::~EntryClock() = default;

QString EntryClock::timeText(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm"));
}

QString EntryClock::dateText(const QDateTime &at)
{
    return at.toString(QStringLiteral("dd.MM"));
}

void EntryClock::start(Scheduler &scheduler)
{
    m_scheduler = &scheduler;
    m_now = scheduler.now();
    // Announces the time at once; otherwise the first update would come a second later.
    Q_EMIT tick();
    m_timer = scheduler.startPeriodic(std::chrono::seconds(1), [this] {
        m_now = m_scheduler->now();
        Q_EMIT tick();
    });
}

void EntryClock::componentComplete()
{
    // The system scheduler stays in use when there is no container or reading its scheduler
    // throws, so the clock runs either way.
    Scheduler *scheduler = &SystemScheduler::instance();
    if (AppContainer *container = AppContainer::of(qmlEngine(this))) {
        try {
            scheduler = container->read(schedulerProvider).get();
        } catch (...) {
        }
    }
    start(*scheduler);
}
