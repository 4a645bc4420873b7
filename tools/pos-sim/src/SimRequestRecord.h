#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as the simulator received it.
struct SimRequestRecord {
    QString method;
    QString target; // path and query as received
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int status = 0;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
};
