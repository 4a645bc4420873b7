#pragma once

#include "KdsBoardScreenController.h"
#include "features/kds/presentation/board/KdsBoardViewController.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class Scheduler;
class TimerHandle;

// The board for a keyboard or a bump bar: a cursor on one ticket, moved
// through the columns, and the actions a key runs on the ticket under it.
// The cursor shows on the first key press (that press only shows it, so a
// hidden cursor never bumps a ticket the cook did not see picked) and hides
// after 30 s without keys. Touch is not affected.
class KdsBoardKeys : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(KdsBoardScreenController *board READ board WRITE setBoard NOTIFY boardChanged)
    // The scrolled area's visible span, in content coordinates.
    Q_PROPERTY(double viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)
    Q_PROPERTY(QString cursorId READ cursorId NOTIFY cursorChanged)
    Q_PROPERTY(bool cursorVisible READ cursorVisible NOTIFY cursorChanged)
    // On the expo the bump key hands the ticket over (handOverRequested)
    // instead of taking its next kitchen step.
    Q_PROPERTY(bool handsOver MEMBER m_handsOver NOTIFY handsOverChanged)
public:
    static constexpr std::chrono::milliseconds kHideAfter{30'000};
    // A bump bar's contact can bounce into a second press tens of
    // milliseconds after the first; a cook's deliberate second press comes
    // later than this.
    static constexpr std::chrono::milliseconds kBounceWindow{150};

    explicit KdsBoardKeys(QObject *parent = nullptr);
    ~KdsBoardKeys() override;

    KdsBoardScreenController *board() const { return m_board; }
    void setBoard(KdsBoardScreenController *board);
    double viewTop() const { return m_viewTop; }
    void setViewTop(double top);
    double viewHeight() const { return m_viewHeight; }
    void setViewHeight(double height);
    QString cursorId() const { return m_cursorId; }
    bool cursorVisible() const { return m_visible; }

    // Runs an action of the key map; false when it means nothing here (the
    // key then goes on to others). `key` tells a bounce of the same key from
    // another key pressed quickly after it.
    Q_INVOKABLE bool handle(const QString &action, int key = 0);
    // Top to bottom through each column, left column first.
    Q_INVOKABLE QStringList readingOrder() const;
    // The tickets at least partly in view, in reading order: what 1 to 9 reach.
    Q_INVOKABLE QStringList ticketsInView() const;
    // The key number (1 to 9) of a ticket in view; 0 when it has none.
    Q_INVOKABLE int numberOf(const QString &orderId) const;

Q_SIGNALS:
    void boardChanged();
    void viewChanged();
    void cursorChanged();
    // Scroll so that this content position is at the top of the view.
    void scrollRequested(double contentY);
    void menuRequested(const QString &orderId);
    void handOverRequested(const QString &orderId);
    void handsOverChanged();
    void undoRequested();
    void homeRequested();
    void allDayRequested();

private:
    bool moveCursor(const QString &action);
    bool jumpTo(int number);
    void nextStep();
    // Scrolls a cursor that is out of view back into it; true when it had to.
    bool bringBack();
    void placeCursor(const QString &orderId);
    // Shows the cursor; true when it was hidden (the key only showed it).
    bool wake();
    void hide();
    void restartHideTimer();
    // True when this press of `key` came inside the bounce window of the
    // previous press of the same key; otherwise opens a new window.
    bool isBounce(int key);
    std::shared_ptr<Scheduler> scheduler() const;
    void followBoard();
    void rememberPlace();
    // Works out the numbers of the tickets in view and hands them to the
    // board's cards; none while the cursor is hidden.
    void renumber();
    QString nearestTo(int column, double top) const;
    void reveal();
    double heightOf(const QString &orderId) const;

    QPointer<KdsBoardScreenController> m_board;
    double m_viewTop = 0;
    double m_viewHeight = 0;
    QString m_cursorId;
    bool m_visible = false;
    // The key numbers shown, worked out once per change of the view.
    QHash<QString, int> m_numbers;
    // Where the cursor's ticket stood, to stay there when it leaves.
    int m_cursorColumn = 0;
    double m_cursorTop = 0;
    std::unique_ptr<TimerHandle> m_hideTimer;
    std::unique_ptr<TimerHandle> m_bounceWindow;
    int m_bounceKey = 0;
    bool m_handsOver = false;
};
