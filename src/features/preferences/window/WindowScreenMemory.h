#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class PreferenceStore;
class QScreen;
class QWindow;

// Keeps the display on the monitor it was on: the monitor's name is stored
// whenever the window moves to another one, and the next start (after a
// crash, or the next morning) opens there again while it is connected. With
// nothing stored the window opens where it always did.
class WindowScreenMemory : public QObject {
    Q_OBJECT
public:
    static inline const QString kScreenKey = QStringLiteral("kds.window.screen");

    explicit WindowScreenMemory(PreferenceStore &store, QObject *parent = nullptr);

    // Call before the window is first shown: puts it on the stored monitor,
    // then follows its moves.
    void attach(QWindow *window);

private:
    void follow(QScreen *screen);

    PreferenceStore &m_store;
    QPointer<QWindow> m_window;
    QPointer<QScreen> m_screen;
};
