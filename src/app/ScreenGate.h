#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppContainer;
class QQmlEngine;
class QJSEngine;

enum class GateScreen { Setup, Login, GroupPicker, Home };

// First match wins; a later fact is only looked at once the earlier ones passed.
GateScreen decideGateScreen(const std::function<bool()> &setupComplete, const std::function<bool()> &authState,
                            const std::function<bool()> &groupsSelected);
GateScreen gateScreenFor(AppContainer &container);
QString gateScreenName(GateScreen screen);

// Which of the four entry screens the root shows; follows the container.
class ScreenGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
public:
    explicit ScreenGate(AppContainer *container, QObject *parent = nullptr);
    static ScreenGate *create(QQmlEngine *engine, QJSEngine *);

    QString screen() const { return gateScreenName(m_screen); }

Q_SIGNALS:
    void screenChanged();

private:
    void reevaluate();

    QPointer<AppContainer> m_container;
    GateScreen m_screen = GateScreen::Setup;
};
