/*
 * Decides which screen the display shows and announces changes. The container's providers answer
 * three yes-or-no questions, decideGateScreen() turns them into one screen, and the gate asks
 * again whenever the container reports an invalidation.
 */
#include "ScreenGate.h"

#include "core/providers/AppContainer.h"
#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"

#include <QQmlEngine>

// The questions are functions so that a later one is asked only after the earlier ones said yes:
// before setup is complete, neither the sign-in nor the groups are read.
GateScreen decideGateScreen(const std::function<bool()> &setupComplete, const std::function<bool()> &authState,
                            const std::function<bool()> &groupsSelected)
{
    if (!setupComplete())
        return GateScreen::Setup;
    if (!authState())
        return GateScreen::Login;
    if (groupsSelected())
        return GateScreen::Home;
    return GateScreen::GroupPicker;
}

GateScreen gateScreenFor(AppContainer &container)
{
    return decideGateScreen([&] { return *container.read(setupCompleteProvider); },
                            [&] { return *container.read(authStateProvider); },
                            [&] { return *container.read(groupsSelectedProvider); });
}

QString gateScreenName(GateScreen screen)
{
    switch (screen) {
    case GateScreen::Setup: return QStringLiteral("setup");
    case GateScreen::Login: return QStringLiteral("login");
    case GateScreen::GroupPicker: return QStringLiteral("groups");
    case GateScreen::Home: return QStringLiteral("home");
    }
    return QStringLiteral("setup");
}

ScreenGate::ScreenGate(AppContainer *container, QObject *parent) : QObject(parent), m_container(container)
{
    // Without a container the gate keeps its initial screen and connects to nothing.
    if (m_container) {
        connect(m_container, &AppContainer::invalidated, this, &ScreenGate::reevaluate);
        m_screen = gateScreenFor(*m_container);
        qCInfo(lcApp).noquote() << "screen" << gateScreenName(m_screen);
    }
}

ScreenGate *ScreenGate::create(QQmlEngine *engine, QJSEngine *)
{
    return new ScreenGate(AppContainer::of(engine));
}

void ScreenGate::reevaluate()
{
    if (!m_container)
        return;
    const GateScreen next = gateScreenFor(*m_container);
    // An invalidation often leaves the screen as it was; stopping here spares listeners a signal
    // without a change.
    if (next == m_screen)
        return;
    m_screen = next;
    qCInfo(lcApp).noquote() << "screen" << gateScreenName(next);
    Q_EMIT screenChanged();
}
