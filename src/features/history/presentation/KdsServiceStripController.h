#pragma once

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include "features/history/domain/KdsServiceFigures.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class KdsHistoryRecorder;
class KdsHistoryStore;
class TimerHandle;

// The two speed-of-service figures of the status strip: the average time to
// ready of the tickets finished in the last 30 minutes, and how many were
// late today; each hidden while there is nothing to tell. It also keeps the
// history's recorder running for as long as the board is on screen: the home
// dashboard holds one too.
class KdsServiceStripController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool averageShown READ averageShown NOTIFY figuresChanged)
    Q_PROPERTY(QString averageText READ averageText NOTIFY figuresChanged)
    Q_PROPERTY(bool lateShown READ lateShown NOTIFY figuresChanged)
    Q_PROPERTY(int lateCount READ lateCount NOTIFY figuresChanged)
public:
    // The window slides and the day turns even when nothing is recorded.
    static constexpr std::chrono::milliseconds kRefreshInterval{30'000};

    explicit KdsServiceStripController(QObject *parent = nullptr);
    ~KdsServiceStripController() override;

    const KdsStripFigures &figures() const { return m_figures; }
    bool averageShown() const { return m_figures.recentAverageMs.has_value(); }
    // MM:SS, as the ticket timers.
    QString averageText() const;
    bool lateShown() const { return m_figures.finishedToday > 0; }
    int lateCount() const { return m_figures.lateToday; }
    // A question to the history is out.
    Q_INVOKABLE bool isAsking() const { return m_asking; }

    // Asks the history again; a question already out is followed by one more.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void figuresChanged();

protected:
    void onStoreChanged() override;
    // Called once after binding, board or not: the history needs no board.
    void onSettingsChanged() override;

private:
    // True when the history linked changed.
    bool followHistory();
    qint64 serverNow() const;

    HolderLink<KdsHistoryStore> m_history;
    HolderLink<KdsHistoryRecorder> m_recorder;
    bool m_asking = false;
    bool m_askAgain = false;
    std::unique_ptr<TimerHandle> m_timer;
    KdsStripFigures m_figures;
};
