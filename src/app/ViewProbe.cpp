#include "ViewProbe.h"

#include <QQuickItem>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcViewProbe, "kds.e2e.probe", QtWarningMsg)

bool ViewProbe::enabled()
{
    return lcViewProbe().isInfoEnabled();
}

ViewProbe::ViewProbe(QQuickWindow *window, QObject *parent) : QObject(parent), m_window(window)
{
    if (!enabled() || !window)
        return;
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &ViewProbe::sample);
    m_timer.start();
}

void ViewProbe::collect(QQuickItem *item, QStringList &lines) const
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QString name = item->objectName();
    if (name.startsWith(QLatin1String("kds-")) || name.endsWith(QLatin1String("Screen"))) {
        const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(name)
                     .arg(qRound(topLeft.x()))
                     .arg(qRound(topLeft.y()))
                     .arg(qRound(item->width() * item->scale()))
                     .arg(qRound(item->height() * item->scale()));
    }
    for (QQuickItem *child : item->childItems())
        collect(child, lines);
}

void ViewProbe::sample()
{
    if (!m_window || !m_window->isExposed())
        return;
    QStringList lines;
    collect(m_window->contentItem(), lines);
    const QString dump = lines.join(QStringLiteral(" | "));
    if (dump == m_last)
        return;
    m_last = dump;
    qCInfo(lcViewProbe).noquote() << "views" << dump;
}
