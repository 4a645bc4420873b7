#pragma once

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// How a PosSimulator starts: where it listens, its fixture and generator, its
// admin token and, for https and wss, its certificate.
struct PosSimulatorOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;
    quint32 seed = 1;
    bool generator = false;
    double rushRate = 0;    // orders per minute; 0 = the calm default pace
    QString fixturePath;    // empty = the built-in fixture
    QString branchId = QStringLiteral("branch-1");
    bool advertise = false; // DNS-SD through Avahi
    // When set, every /sim/ request must carry "Authorization: Bearer <token>".
    // Without one, /sim/ requests are refused unless the address is loopback.
    QString adminToken;
    // https and wss instead of http and ws when both are set.
    QSslCertificate tlsCertificate = QSslCertificate();
    QSslKey tlsKey;

    bool usesTls() const { return !tlsCertificate.isNull() && !tlsKey.isNull(); }
    // Reads a PEM certificate and its PEM private key (RSA or EC).
    bool loadTls(const QString &certificateFile, const QString &keyFile, QString *error);
};
