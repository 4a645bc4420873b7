#pragma once

#include <QFuture>
#include <QList>

#include <functional>

class QObject;

// Runs the operations one after another, each started when the previous one
// completed; fails with the first failure and starts nothing after it.
// Stops, never finishing, once context is gone.
QFuture<void> runInOrder(QObject *context, QList<std::function<QFuture<void>()>> steps);
