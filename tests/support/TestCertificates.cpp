/*
 * Makes keys and certificates by running the openssl command line tool, and can make this process
 * accept one more authority for a while. The making methods go through one helper, which on
 * failure returns false and keeps the tool's output as the error text; steps are chained so that
 * the first failure stops the rest. Files are found by certificate name in one folder, so an
 * authority has to exist before a server certificate is signed with it.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

QString TestCertificates::missingTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() ? QStringLiteral("openssl") : QString();
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() also gives false when the tool could not be started. The exit code is
    // checked as well, since a tool that rejects its arguments still exits normally.
    if (!tool.waitForFinished(20'000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2").arg(arguments.join(QLatin1Char(' ')),
                                                       QString::fromLocal8Bit(tool.readAll()) + tool.errorString());
        return false;
    }
    return true;
}

bool TestCertificates::makeAuthority(const QString &name)
{
    // With -nodes the key is written unencrypted, so the tool does not stop to ask for a
    // passphrase. CA:TRUE and keyCertSign are what let a client accept this certificate as an
    // issuer.
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", keyFile(name), "-out", certificateFile(name), "-days", "2",
                    "-subj", "/CN=KDS test authority " + name,
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

bool TestCertificates::makeServer(const QString &name, const QStringList &hosts, const QString &authority)
{
    QStringList names;
    for (const QString &host : hosts) {
        const bool ip = !host.isEmpty() && host.front().isDigit();
        names << (ip ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + host;
    }
    const QString altNames = QStringLiteral("subjectAltName=") + names.join(QLatin1Char(','));
    // Without an authority, one command makes the key and a certificate signed with that same key.
    if (authority.isEmpty()) {
        return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", keyFile(name), "-out", certificateFile(name), "-days", "2",
                        "-subj", "/CN=" + hosts.value(0), "-addext", altNames,
                        "-addext", "basicConstraints=CA:FALSE"});
    }
    // Signing a request does not take over extensions from it by default, so they are passed to
    // the signing step in a file.
    const QString extensions = m_folder + QLatin1Char('/') + name + ".ext";
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly)) {
        m_error = ext.errorString();
        return false;
    }
    ext.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" + altNames.toUtf8() + '\n');
    ext.close();
    const QString request = m_folder + QLatin1Char('/') + name + ".csr";
    // Two steps: a new key with a signing request, then the authority's signature over it.
    // -CAcreateserial makes the authority's serial number file when there is none yet.
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", keyFile(name), "-out", request, "-subj", "/CN=" + hosts.value(0)})
        && openssl({"x509", "-req", "-in", request, "-CA", certificateFile(authority), "-CAkey", keyFile(authority),
                    "-CAcreateserial", "-out", certificateFile(name), "-days", "2", "-extfile", extensions});
}

bool TestCertificates::makeVenue()
{
    const QStringList local{QStringLiteral("127.0.0.1")};
    // Both authorities come first, because the signed servers below need their certificate and key
    // files.
    return makeAuthority(QStringLiteral("venue")) && makeAuthority(QStringLiteral("stranger"))
        && makeServer(QStringLiteral("venue-server"), local, QStringLiteral("venue"))
        && makeServer(QStringLiteral("stranger-server"), local, QStringLiteral("stranger"))
        && makeServer(QStringLiteral("self-signed"), local)
        && makeServer(QStringLiteral("elsewhere"), {QStringLiteral("pos.example")}, QStringLiteral("venue"));
}

QSslCertificate TestCertificates::certificate(const QString &name) const
{
    // A file that is missing or holds no certificate gives an empty list, and so a null
    // certificate.
    const QList<QSslCertificate> found = QSslCertificate::fromPath(certificateFile(name));
    return found.isEmpty() ? QSslCertificate() : found.first();
}

TrustedAuthority::TrustedAuthority(const QSslCertificate &authority)
    : m_before(QSslConfiguration::defaultConfiguration())
{
    // Works on a copy, so m_before keeps the configuration as it was found.
    QSslConfiguration trusting = m_before;
    trusting.addCaCertificate(authority);
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedAuthority::~TrustedAuthority()
{
    // Puts back the whole saved configuration, including anything else changed in the meantime.
    // Nested objects must therefore end in the reverse order of their creation.
    QSslConfiguration::setDefaultConfiguration(m_before);
}
