#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// QJsonObject sorts its members; stored settings keep the order in which
// their members are declared, so they are written through this instead.
using OrderedJsonMembers = QList<std::pair<QString, QJsonValue>>;

// Compact JSON text of an object with its members in the given order.
QString orderedJsonText(const OrderedJsonMembers &members);
