/*
 * Intersects an item's scene rectangle with the window and each clipping ancestor, then uses what
 * is left to judge whether changed lines of a card can be seen.
 */
#include "KdsCardSight.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace KdsCardSight {

namespace {

const QQuickItem *findRow(const QQuickItem *item, const QString &name)
{
    for (const QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (const QQuickItem *found = findRow(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

QRectF visiblePart(const QQuickItem *item)
{
    if (!item || !item->isVisible() || item->opacity() <= 0 || !item->window())
        return {};
    QRectF part = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    part &= QRectF(QPointF(0, 0), item->window()->size());
    // An item's own opacity says nothing of its ancestors, so a see-through one has to be looked
    // for up the chain; isVisible() already covers hidden ancestors.
    for (const QQuickItem *p = item->parentItem(); p && !part.isEmpty(); p = p->parentItem()) {
        if (p->opacity() <= 0)
            return {};
        if (p->clip())
            part &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    }
    return part;
}

bool showsChange(const QQuickItem *card, const QStringList &changedLineIds)
{
    const QRectF part = visiblePart(card);
    if (part.isEmpty())
        return false;
    // Half a pixel absorbs rounding: of a card 200 high, 199.5 in sight counts as whole.
    if (part.height() >= card->height() - 0.5 || changedLineIds.isEmpty())
        return true;
    for (const QString &id : changedLineIds) {
        const QQuickItem *row = findRow(card, QStringLiteral("kds-line-") + id);
        if (!row || !visiblePart(row).isEmpty())
            return true;
    }
    return false;
}

} // namespace KdsCardSight
