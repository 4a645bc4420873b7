#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppContainer;
class Scheduler;
class TimerHandle;

// The entry strip's clock: local time as "HH:mm" over the date as "dd.MM",
// ticking every second while shown.
class EntryClock : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString time READ time NOTIFY tick)
    Q_PROPERTY(QString date READ date NOTIFY tick)
public:
    explicit EntryClock(QObject *parent = nullptr);
    ~EntryClock() override;

    // For tests: tick on this scheduler.
    void start(Scheduler &scheduler);

    QString time() const { return timeText(m_now); }
    QString date() const { return dateText(m_now); }

    static QString timeText(const QDateTime &at);
    static QString dateText(const QDateTime &at);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void tick();

private:
    Scheduler *m_scheduler = nullptr;
    std::unique_ptr<TimerHandle> m_timer;
    QDateTime m_now;
};
