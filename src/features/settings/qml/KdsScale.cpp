/*
 * Derives the current scale from the window width and the user's display settings. The settings
 * come from a holder in the container, which attachHolder() picks up again after an invalidation.
 * Changes of width, settings or holder all lead to resolve(), which updates the stored scales and
 * the scaler. Without a holder both settings count as 1.0.
 */
#include "KdsScale.h"

#include "core/logging/Log.h"
#include "features/settings/MenuSettings.h"

#include <QQmlEngine>

#include <cmath>

KdsScale::KdsScale(AppContainer *container, QObject *parent)
    : QObject(parent), m_container(container), m_scaler(new KdsScaler(this))
{
    attachHolder();
    resolve();
    if (m_container)
        connect(m_container, &AppContainer::invalidated, this, [this] {
            attachHolder();
            Q_EMIT settingsChanged();
            resolve();
        });
}

KdsScale *KdsScale::create(QQmlEngine *engine, QJSEngine *)
{
    return new KdsScale(AppContainer::of(engine));
}

void KdsScale::attachHolder()
{
    if (!m_container)
        return;
    std::shared_ptr<MenuSettingsNotifier> holder;
    try {
        holder = m_container->read(menuSettingsProvider);
    } catch (const KdsException &error) {
        // The previous holder, if there is one, stays in use.
        qCWarning(lcApp).noquote() << "display settings unavailable:" << error.message();
        return;
    }
    // Connecting the same holder twice would run the handler twice for each change.
    if (holder == m_holder)
        return;
    if (m_holder)
        disconnect(m_holder.get(), nullptr, this, nullptr);
    m_holder = std::move(holder);
    connect(m_holder.get(), &MenuSettingsNotifier::settingsChanged, this, [this] {
        Q_EMIT settingsChanged();
        resolve();
    });
}

void KdsScale::setWindowWidth(double width)
{
    if (width == m_windowWidth)
        return;
    m_windowWidth = width;
    Q_EMIT windowWidthChanged();
    resolve();
}

double KdsScale::userScale() const
{
    return m_holder ? m_holder->scale() : 1.0;
}

double KdsScale::dishScale() const
{
    return m_holder ? m_holder->dishScale() : 1.0;
}

bool KdsScale::isAuto() const
{
    // A scale of 1.0005 counts as automatic, 1.01 does not. Because the test is negated, NaN
    // counts as automatic too.
    return !(std::abs(userScale() - 1.0) > 0.001);
}

void KdsScale::applySettings(double userScale, double dishScale)
{
    if (m_holder)
        m_holder->update(MenuSettings{userScale, dishScale});
}

void KdsScale::resolve()
{
    const double nextScale = KdsSettings::resolveScale(m_windowWidth, userScale());
    const double nextDish = dishScale();
    if (nextScale == m_scale && nextDish == m_dishScale)
        return;
    m_scale = nextScale;
    m_dishScale = nextDish;
    // The scaler is updated before the signal, so bindings that react to it already find the new
    // factors.
    m_scaler->set(m_scale, m_dishScale);
    Q_EMIT currentChanged();
}
