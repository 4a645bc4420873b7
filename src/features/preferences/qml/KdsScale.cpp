/*
 * Combines the window width and the display settings into one resolved scale, handed to QML
 * through a single KdsScaler. Changes of width or settings and container invalidation all lead to
 * resolve. userScale, dishScale and isAuto read the holder directly, whereas scale gives what
 * resolve last stored.
 */
#include "KdsScale.h"

#include "core/logging/Log.h"
#include "features/preferences/MenuSettings.h"

#include <QQmlEngine>

#include <cmath>

KdsScale::KdsScale(AppContainer *container, QObject *parent)
    : QObject(parent), m_container(container),
      m_holder(this, container, menuSettingsProvider, [this](MenuSettingsNotifier &holder) {
        connect(&holder, &MenuSettingsNotifier::settingsChanged, this, [this] {
            // Emitted apart from resolve: at width 2400, going from Auto to 1.25 changes isAuto
            // but not the resolved scale.
            Q_EMIT settingsChanged();
            resolve();
        });
      }), m_scaler(new KdsScaler(this))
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
    m_holder.attach();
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
    return !(std::abs(userScale() - 1.0) > 0.001);
}

void KdsScale::applySettings(double userScale, double dishScale)
{
    // Without a holder the call does nothing; otherwise the holder's signal leads to resolve.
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
    // Filled before the signal, because bindings that run again on it call the same scaler object.
    m_scaler->set(m_scale, m_dishScale);
    Q_EMIT currentChanged();
}
