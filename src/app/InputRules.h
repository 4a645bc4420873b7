#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;

// How fingers and keys reach the views, set once the application object
// exists and before the first window (again is harmless): the kitchen's
// screen is a touch screen first, and its keys often come from a bump bar.
class InputRules : public QObject {
    Q_OBJECT
public:
    static void apply();

    // A press of a key that has been down a while and was released at that
    // very instant is the keyboard repeating it, whatever its flag says.
    bool isRepeat(const QKeyEvent &press) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InputRules(QObject *parent);

    // Per key, when a finger last pressed it and when it was last released
    // (the events' own times).
    QHash<int, quint64> m_pressedAt;
    QHash<int, quint64> m_releasedAt;
};
