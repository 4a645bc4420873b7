// The real binary against the simulator over https: while this machine does
// not trust the server's certificate, the setup screen refuses the address
// with its own message and a log line and stores nothing; once the venue's
// authority is in the machine's trust store, the address is accepted and the
// board runs on it, new orders arriving by the live channel (wss).
// The authority is a test's own, trusted through a link in /etc/ssl/certs
// (the hashed folder OpenSSL looks up) that only lives as long as the test:
// so it needs root.
#include "E2eSession.h"
#include "TestCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

constexpr auto kSystemCertificates = "/etc/ssl/certs";

// The authority trusted by every program of this machine while it lives.
class SystemTrust {
public:
    explicit SystemTrust(const QString &authorityFile)
    {
        QProcess hash;
        hash.start(QStringLiteral("openssl"), {"x509", "-hash", "-noout", "-in", authorityFile});
        if (!hash.waitForFinished(10'000) || hash.exitCode() != 0)
            return;
        const QString name = QString::fromLatin1(hash.readAllStandardOutput()).trimmed();
        // Links left by a run that was killed point nowhere: drop those.
        for (const QFileInfo &link : QDir(QLatin1String(kSystemCertificates)).entryInfoList({name + ".*"}, QDir::Files | QDir::System))
            if (link.isSymLink() && !QFileInfo::exists(link.symLinkTarget()))
                QFile::remove(link.filePath());
        for (int index = 0; index < 10 && m_link.isEmpty(); ++index) {
            const QString link = QStringLiteral("%1/%2.%3").arg(QLatin1String(kSystemCertificates), name).arg(index);
            if (QFile::link(authorityFile, link))
                m_link = link;
        }
    }
    ~SystemTrust()
    {
        if (!m_link.isEmpty())
            QFile::remove(m_link);
    }
    bool installed() const { return !m_link.isEmpty(); }

private:
    QString m_link;
};

} // namespace

class TstE2eSecureServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void untrustedRefusedTrustedWorks()
    {
        if (const QString missing = E2eSession::missingTools() + TestCertificates::missingTool(); !missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));
        if (geteuid() != 0 || !QFileInfo(QLatin1String(kSystemCertificates)).isWritable())
            QSKIP("needs root: the test's authority is trusted through the system's certificate folder");

        QTemporaryDir certificateDir;
        TestCertificates certificates(certificateDir.path());
        QVERIFY2(certificates.makeVenue(), qPrintable(certificates.error()));
        // This process's own admin requests trust it from the start.
        const TrustedAuthority forAdminRequests(certificates.certificate(QStringLiteral("venue")));

        E2eSession session;
        QVERIFY2(session.startDisplay({1280, 800}), qPrintable(session.lastError()));
        QVERIFY2(session.startSimulator({QStringLiteral("--tls-cert"), certificates.certificateFile(QStringLiteral("venue-server")),
                                         QStringLiteral("--tls-key"), certificates.keyFile(QStringLiteral("venue-server"))}),
                 qPrintable(session.lastError()));
        const QString server = session.simulatorUrl();
        QVERIFY(server.startsWith(QLatin1String("https://")));

        // Not trusted: refused on the screen and in the log, nothing stored.
        session.setPreferences({{"locale", "en"}});
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(typeServerAndSave(session, server, QStringLiteral("kds-entry-setup-error")), qPrintable(session.kdsOutput()));
        QVERIFY2(session.waitForLine(QRegularExpression::escape(QStringLiteral("[WARNING] kds.api: ✗ GET ") + server
                                     + QStringLiteral("/health: SSL handshake failed: the server's certificate is not trusted ("))),
                 qPrintable(session.kdsOutput()));
        QVERIFY(!session.screenshot(QStringLiteral("secure-untrusted")).isEmpty());
        QVERIFY(!session.preferences().contains(QStringLiteral("tarlon_kds.base_url")));
        session.stopKds();

        // Trusted by the machine: the same address passes the check.
        SystemTrust trust(certificates.certificateFile(QStringLiteral("venue")));
        QVERIFY(trust.installed());
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(typeServerAndSave(session, server, QString()), qPrintable(session.kdsOutput()));
        QCOMPARE(session.preferences().value(QStringLiteral("tarlon_kds.base_url")).toString(), server);
        session.stopKds();

        // The board on it, signed in: a new order arrives by the live
        // channel, well before the next 5 s poll could bring it.
        QJsonObject prefs = session.preferences();
        prefs.insert("tarlon_kds.group_ids", QJsonArray{"hot", "cold", "grill", "bar"});
        prefs.insert("tarlon_kds.logged_in", true);
        prefs.insert("tarlon_kds.user_id", "e-1");
        prefs.insert("tarlon_kds.user_name", "Aziz Karimov");
        prefs.insert("tarlon_kds.user_role", "kitchen");
        session.setPreferences(prefs);
        QVERIFY2(session.startKds(), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-home-orders-fab"), 20'000), qPrintable(session.kdsOutput()));
        QVERIFY2(session.tap(QStringLiteral("kds-home-orders-fab")), qPrintable(session.lastError()));
        QVERIFY2(session.waitForView(QStringLiteral("kds-board-columns")), qPrintable(session.kdsOutput()));
        QVERIFY2(session.waitForLine(QRegularExpression::escape(QStringLiteral("kds.ws: WS connect attempt #1 → wss://127.0.0.1:"))),
                 qPrintable(session.kdsOutput()));
        const QJsonValue created = session.simulatorAdmin("POST", "/sim/orders",
            QJsonObject{{"orderType", "TAKEAWAY"}, {"items", QJsonArray{QJsonObject{{"productId", "p-plov"}}}}});
        QElapsedTimer sinceCreation;
        sinceCreation.start();
        const QString id = created.toObject().value("id").toString();
        QVERIFY(!id.isEmpty());
        QVERIFY2(session.waitForView(QStringLiteral("kds-ticket-") + id, 5'000), qPrintable(session.kdsOutput()));
        QVERIFY2(sinceCreation.elapsed() <= 2'000, qPrintable(QStringLiteral("%1 ms").arg(sinceCreation.elapsed())));
        QVERIFY(!session.kdsOutput().contains(QStringLiteral("WS connect failed")));
        QVERIFY(!session.screenshot(QStringLiteral("secure-board")).isEmpty());
    }

private:
    // The setup screen's manual form; then waits for the view that shows the
    // outcome (empty: the PIN screen). Under load a tap can come before the
    // form is laid out and the typing is lost, so the entry is tried again.
    static bool typeServerAndSave(E2eSession &session, const QString &server, const QString &outcomeView)
    {
        if (!session.waitForLine(QStringLiteral("kds.app: screen setup"))
            || !session.waitForView(QStringLiteral("kds-entry-setup-enter-manual"), 20'000)
            || !session.tap(QStringLiteral("kds-entry-setup-enter-manual")))
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!session.waitForStillScreen() || !session.tap(QStringLiteral("kds-entry-setup-url-input"))
                || !session.key(QStringLiteral("ctrl+a")) || !session.typeText(server)
                || !session.tap(QStringLiteral("kds-entry-setup-save")))
                return false;
            const bool done = outcomeView.isEmpty() ? session.waitForLine(QStringLiteral("kds.app: screen login"), 8'000)
                                                    : session.waitForView(outcomeView, 8'000);
            if (done)
                return true;
        }
        return false;
    }
};

QTEST_GUILESS_MAIN(TstE2eSecureServer)
#include "tst_e2e_secure_server.moc"
