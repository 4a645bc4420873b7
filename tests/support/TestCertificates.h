#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

// Certificates for tests of secure transport, made by the openssl tool in a
// folder of the test's own and valid for two days: authorities of the test,
// and server certificates they sign (or that sign themselves).
class TestCertificates {
public:
    explicit TestCertificates(QString folder) : m_folder(std::move(folder)) {}

    // Empty when the openssl tool is there; else what is missing.
    static QString missingTool();

    // <name>.crt and <name>.key: a certificate authority.
    bool makeAuthority(const QString &name);
    // A server certificate for hosts (IP addresses or DNS names), signed by
    // the authority, or by itself when authority is empty.
    bool makeServer(const QString &name, const QStringList &hosts, const QString &authority = {});
    // A venue's authority "venue" and its server "venue-server" on 127.0.0.1,
    // and three servers a client must refuse however "venue" is trusted:
    // "self-signed", "stranger-server" (another authority) and "elsewhere"
    // (the venue's, for another host).
    bool makeVenue();

    QString certificateFile(const QString &name) const { return m_folder + QLatin1Char('/') + name + ".crt"; }
    QString keyFile(const QString &name) const { return m_folder + QLatin1Char('/') + name + ".key"; }
    QSslCertificate certificate(const QString &name) const;
    QString error() const { return m_error; }

private:
    bool openssl(const QStringList &arguments);

    QString m_folder;
    QString m_error;
};

// While it lives, this process (only) trusts one more authority: Qt's default
// TLS configuration gains it and gets its old self back afterwards.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const QSslCertificate &authority);
    ~TrustedAuthority();
    TrustedAuthority(const TrustedAuthority &) = delete;
    TrustedAuthority &operator=(const TrustedAuthority &) = delete;

private:
    QSslConfiguration m_before;
};
