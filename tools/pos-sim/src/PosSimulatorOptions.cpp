/*
 * Reads a certificate and its private key from two PEM files and stores them in the options only
 * once both have parsed.
 */
#include "PosSimulatorOptions.h"

#include <QFile>
#include <QList>

bool PosSimulatorOptions::loadTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile certificateSource(certificateFile);
    if (!certificateSource.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(certificateFile, certificateSource.errorString()));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateSource.readAll(), QSsl::Pem);
    if (chain.isEmpty())
        return fail(QStringLiteral("No PEM certificate in ") + certificateFile);
    QFile keySource(keyFile);
    if (!keySource.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(keyFile, keySource.errorString()));
    const QByteArray keyPem = keySource.readAll();
    QSslKey key;
    // QSslKey must be told the key type and comes out null on a mismatch, so an EC key fails as
    // RSA and is taken on the second pass. No passphrase is given, so an encrypted key stays null.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        key = QSslKey(keyPem, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        return fail(QStringLiteral("No unencrypted PEM private key (RSA or EC) in ") + keyFile);
    // Only the first certificate in the file is used. Every failure returns before this point,
    // leaving both fields as they were.
    tlsCertificate = chain.first();
    tlsKey = key;
    return true;
}
