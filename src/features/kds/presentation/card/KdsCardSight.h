#pragma once

#include <QRectF>
#include <QStringList>

class QQuickItem;

// Whether a change to a ticket card can be seen on the window now: the
// board draws only the cards in sight, and a card half under the board's edge
// has lines that no frame draws. Used by the timing notes of the benchmarks.
namespace KdsCardSight {

// The part of the item the window shows, in window coordinates: empty when
// it or an ancestor is hidden or transparent, or it lies outside the window
// or is clipped away by an ancestor.
QRectF visiblePart(const QQuickItem *item);

// Whether a frame can show a change of these lines of the card: a card wholly
// in sight always, one out of sight never, one in part when one of the lines
// (or a line without a row yet) is in sight.
bool showsChange(const QQuickItem *card, const QStringList &changedLineIds);

} // namespace KdsCardSight
