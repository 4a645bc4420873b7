#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// One answer of the simulated POS, before faults and transport.
struct SimReply {
    int status = 200;
    QJsonValue body;            // JSON answer; ignored when raw is set
    QByteArray raw;             // a non-JSON body (images)
    QByteArray contentType;     // defaults to application/json

    static SimReply json(QJsonValue body, int status = 200) { return {status, std::move(body), {}, {}}; }
    // {"detail": ..., "code": ...}; the code is left out when empty.
    static SimReply error(int status, const QString &detail, const QString &code = {});
    static SimReply notFound();
    static SimReply methodNotAllowed();
};
