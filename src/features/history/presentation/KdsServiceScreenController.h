#pragma once

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include "features/history/domain/KdsServiceFigures.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class KdsHistoryStore;
class KdsServiceDishModel;
class KdsServiceGroupModel;
class KdsServiceHourModel;
class TimerHandle;

// The Speed of service screen: today hour by hour beside yesterday and the
// same weekday a week before, today per station and per service mode, and
// the day's slowest dishes. The figures are computed on the history's
// thread; this only formats them.
class KdsServiceScreenController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY reportChanged)
    Q_PROPERTY(bool hasData READ hasData NOTIFY reportChanged)
    Q_PROPERTY(QAbstractItemModel *todayHours READ todayHours CONSTANT)
    Q_PROPERTY(QAbstractItemModel *yesterdayHours READ yesterdayHours CONSTANT)
    Q_PROPERTY(QAbstractItemModel *lastWeekHours READ lastWeekHours CONSTANT)
    // Per day: date ("14.03"), tickets, finished, late, averageText, targetMinutes (0: none).
    Q_PROPERTY(QVariantMap today READ today NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap yesterday READ yesterday NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap lastWeek READ lastWeek NOTIFY reportChanged)
    // The hours the charts span, and their scales.
    Q_PROPERTY(int firstHour READ firstHour NOTIFY reportChanged)
    Q_PROPERTY(int lastHour READ lastHour NOTIFY reportChanged)
    Q_PROPERTY(int maxTickets READ maxTickets NOTIFY reportChanged)
    Q_PROPERTY(double maxMinutes READ maxMinutes NOTIFY reportChanged)
    Q_PROPERTY(QAbstractItemModel *stations READ stations CONSTANT)
    Q_PROPERTY(QAbstractItemModel *modes READ modes CONSTANT)
    Q_PROPERTY(QAbstractItemModel *dishes READ dishes CONSTANT)
public:
    static constexpr int kShortestSpan = 8;
    // While it is open, what was recorded since shows this soon.
    static constexpr std::chrono::milliseconds kRefreshInterval{30'000};

    explicit KdsServiceScreenController(QObject *parent = nullptr);
    ~KdsServiceScreenController() override;

    bool loading() const { return !m_report.has_value(); }
    bool hasData() const;
    QAbstractItemModel *todayHours() const;
    QAbstractItemModel *yesterdayHours() const;
    QAbstractItemModel *lastWeekHours() const;
    QVariantMap today() const { return daySummary(m_report ? &m_report->today : nullptr); }
    QVariantMap yesterday() const { return daySummary(m_report ? &m_report->yesterday : nullptr); }
    QVariantMap lastWeek() const { return daySummary(m_report ? &m_report->lastWeek : nullptr); }
    int firstHour() const { return m_firstHour; }
    int lastHour() const { return m_lastHour; }
    int maxTickets() const { return m_maxTickets; }
    double maxMinutes() const { return m_maxMinutes; }
    QAbstractItemModel *stations() const;
    QAbstractItemModel *modes() const;
    QAbstractItemModel *dishes() const;
    const std::optional<KdsServiceReport> &report() const { return m_report; }

    // Asks the history for today's figures again.
    Q_INVOKABLE void reload();
    // Shows a report as if the history had answered it (previews, tests).
    void show(const KdsServiceReport &report);

    // The span of hours with tickets on any of the days, at least kShortestSpan long.
    static std::pair<int, int> hourSpan(const KdsServiceReport &report);

Q_SIGNALS:
    void reportChanged();

protected:
    void onStoreChanged() override;
    // Called once after binding, board or not: the history needs no board.
    void onSettingsChanged() override;
    void onTextsChanged() override;

private:
    QVariantMap daySummary(const KdsServiceDay *day) const;
    void followHistory();
    void applyRows();
    void nameStations();
    QDate currentDay() const;

    HolderLink<KdsHistoryStore> m_history;
    std::unique_ptr<KdsServiceHourModel> m_todayHours;
    std::unique_ptr<KdsServiceHourModel> m_yesterdayHours;
    std::unique_ptr<KdsServiceHourModel> m_lastWeekHours;
    std::unique_ptr<KdsServiceGroupModel> m_stations;
    std::unique_ptr<KdsServiceGroupModel> m_modes;
    std::unique_ptr<KdsServiceDishModel> m_dishes;
    std::unique_ptr<TimerHandle> m_timer;
    std::optional<KdsServiceReport> m_report;
    QHash<QString, QString> m_stationNames;
    bool m_asking = false;
    bool m_namesAsked = false;
    int m_shown = 0;
    int m_firstHour = 8;
    int m_lastHour = 23;
    int m_maxTickets = 1;
    double m_maxMinutes = 1;
};
