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

namespace {

// A Qt Quick Text that does not show all of its text.
bool isCut(const QQuickItem *item)
{
    if (!item->inherits("QQuickText") || item->property("text").toString().isEmpty())
        return false;
    if (item->property("truncated").toBool())
        return true;
    // Without an elide a text that outgrows its box spills over its
    // neighbours. Only wrapped texts are held to their height: a one-line
    // text (an icon glyph among them) is drawn taller than its font size.
    const qreal slack = 1.0;
    if (item->width() <= 0 || item->height() <= 0)
        return false;
    const bool wraps = item->property("wrapMode").toInt() != 0;
    return item->property("contentWidth").toReal() > item->width() + slack
        || (wraps && item->property("contentHeight").toReal() > item->height() + slack);
}

} // namespace

namespace {

// The first keyed views of a subtree, without looking inside them.
void keysOf(const QQuickItem *item, QStringList &keys)
{
    for (const QQuickItem *child : item->childItems()) {
        if (child->objectName().startsWith(QLatin1String("kds-")))
            keys << child->objectName();
        else
            keysOf(child, keys);
    }
}

} // namespace

void ViewProbe::collect(QQuickItem *item, const QString &key, QStringList &lines, QStringList &cut) const
{
    if (!item->isVisible() || item->opacity() <= 0) {
        // A view left undrawn only because it is scrolled out of sight is on
        // screen for a person who scrolls: listed without a place.
        if (item->property("offView").toBool()) {
            QStringList keys;
            keysOf(item, keys);
            // A ticket far from the view has no card, only its place.
            if (keys.isEmpty() && !item->property("offViewKey").toString().isEmpty())
                keys << item->property("offViewKey").toString();
            for (const QString &k : std::as_const(keys))
                lines << k + QStringLiteral(" off");
        }
        return;
    }
    const QString name = item->objectName();
    QString nearestKey = key;
    if (name.startsWith(QLatin1String("kds-")) || name.startsWith(QLatin1String("kdsHome"))
        || name.endsWith(QLatin1String("Screen"))) {
        nearestKey = name;
        const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(name)
                     .arg(qRound(topLeft.x()))
                     .arg(qRound(topLeft.y()))
                     .arg(qRound(item->width() * item->scale()))
                     .arg(qRound(item->height() * item->scale()));
    }
    if (!nearestKey.isEmpty() && isCut(item))
        cut << nearestKey + QStringLiteral(" \u00AB") + item->property("text").toString().simplified()
                + QStringLiteral("\u00BB");
    for (QQuickItem *child : item->childItems())
        collect(child, nearestKey, lines, cut);
}

void ViewProbe::sample()
{
    if (!m_window || !m_window->isExposed())
        return;
    QStringList lines;
    QStringList cut;
    collect(m_window->contentItem(), QString(), lines, cut);
    const QString dump = lines.join(QStringLiteral(" | "));
    const QString cutDump = cut.join(QStringLiteral(" | "));
    // The cut texts first: a driver that sees the views settle has the texts of that layout.
    if (cutDump != m_lastCut) {
        m_lastCut = cutDump;
        qCInfo(lcViewProbe).noquote() << "cut" << cut.size() << cutDump;
    }
    if (dump == m_last)
        return;
    m_last = dump;
    qCInfo(lcViewProbe).noquote() << "views" << dump;
}
