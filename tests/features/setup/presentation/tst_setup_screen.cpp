/*
 * Runs the setup screen's controller against real sockets on the local machine and checks what it
 * shows, what it requests and what it stores. Each test gets a fresh fixture with its own
 * simulator, store and clock; makeScreen() then attaches a controller whose finder returns
 * whatever nextFound holds. An address, found or typed, is checked with a GET of /health, and only
 * a passing check may reach the store. Because the work finishes on the event loop, a test starts
 * an action, waits in settled(), and only then reads the error, the card or the stored address.
 * Plain http servers give chosen statuses or stay silent, and https simulators present
 * certificates made once for the whole run.
 */
#include "EntryFixture.h"
#include "TestCertificates.h"

#include "features/setup/presentation/SetupScreenController.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// A server on 127.0.0.1 that answers every request with one status, or holds
// it until told; it records the request lines it received.
class TinyHttpServer : public QObject {
public:
    // Read when an answer is written, not when the request arrives, so a test may change it
    // between requests, and a held request gets the value set at release.
    int status = 200;
    bool hold = false;
    QStringList requestLines;
    // Guarded pointers, because a socket may be deleted while its answer is still held back; such
    // an entry turns null and release() skips it.
    QList<QPointer<QTcpSocket>> held;

    TinyHttpServer()
    {
        // No port is given, so the system picks a free one; baseUrl() has to ask the server for
        // it.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // Keeps the text before the first carriage return, so "GET /health
                    // HTTP/1.1\r\nHost: ..." is recorded as "GET /health HTTP/1.1". One entry is
                    // added per readyRead, so tests that count entries rely on a request arriving
                    // in one piece.
                    requestLines << QString::fromLatin1(request.left(request.indexOf('\r')));
                    if (hold)
                        held << socket;
                    else
                        answer(socket);
                });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void answer(QTcpSocket *socket)
    {
        // Content-Length must match the body: 2 for "ok". Change both together, or the client
        // waits for missing bytes or cuts the answer short.
        socket->write(QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok").arg(status).toLatin1());
        // Closes only after the pending bytes are written, so the answer above is not lost.
        socket->disconnectFromHost();
    }
    void release()
    {
        // The list is emptied before the first answer, so a second release() cannot answer the
        // same socket again.
        for (const auto &socket : std::exchange(held, {}))
            if (socket)
                answer(socket);
    }

private:
    QTcpServer m_server;
};

class TstSetupScreen : public QObject {
    Q_OBJECT
private:
    // Declared before the screen, which is attached to this fixture's container by raw pointer;
    // members are destroyed in reverse order, so the screen goes first.
    std::unique_ptr<EntryFixture> f;
    std::unique_ptr<SetupScreenController> screen;
    // Read anew at each finder call, so a test can change what the next scan finds. Empty means
    // that nothing is found.
    std::optional<DiscoveredServer> nextFound;
    int finds = 0;

    // The finder is set before attach() because attaching starts the first scan. Tests must fill
    // nextFound before calling this.
    void makeScreen()
    {
        screen = std::make_unique<SetupScreenController>();
        screen->setFinder([this] {
            ++finds;
            return readyFuture(nextFound);
        });
        screen->attach(f->container.get());
    }
    // Waits for both flags, since a scan that finds a server can lead straight into a connection.
    // It returns true at once when neither is set, and false after ten seconds of real time,
    // whatever the fixture's clock says.
    bool settled() { return QTest::qWaitFor([this] { return !screen->scanning() && !screen->connecting(); }, 10'000); }

    // Certificates of a venue's own authority and of strangers, made once.
    QTemporaryDir certificateDir;
    // Stays null when the certificate tool is missing; the https tests look at this to skip
    // themselves.
    std::unique_ptr<TestCertificates> certificates;

    // The simulator over https with the named certificate, on the fixture's clock.
    std::unique_ptr<PosSimulator> secureSimulator(const QString &certificate)
    {
        PosSimulatorOptions options;
        QString error;
        std::unique_ptr<PosSimulator> sim;
        // The simulator is created only if the certificate and key load, and started in the same
        // condition; either failure leaves its text in error and gives the caller null.
        if (!options.loadTls(certificates->certificateFile(certificate), certificates->keyFile(certificate), &error)
            || !(sim = std::make_unique<PosSimulator>(options, f->clock))->start(&error)) {
            qWarning("secure simulator: %s", qPrintable(error));
            return nullptr;
        }
        return sim;
    }
    // Reads through a new ConnectionConfig on the store, so it reports what was saved and not what
    // the screen believes. Empty when no address is stored.
    std::optional<QString> storedUrl() const { return ConnectionConfig(*f->store).baseUrl(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Returning without a failure lets all the plain http tests run on a machine that lacks
        // the tool.
        if (!TestCertificates::missingTool().isEmpty())
            return;
        certificates = std::make_unique<TestCertificates>(certificateDir.path());
        QVERIFY2(certificates->makeVenue(), qPrintable(certificates->error()));
    }

    void init()
    {
        // Runs before every test and every data row, so nothing stored by one row is seen by the
        // next.
        f = std::make_unique<EntryFixture>();
        QVERIFY(f->setUp());
        nextFound.reset();
        finds = 0;
    }
    void cleanup()
    {
        // The screen must go before the fixture whose container it uses.
        screen.reset();
        f.reset();
    }

    void opensWithAScanAndConnectsToWhatItFinds()
    {
        // The blanks around the branch are deliberate: " branch-1 " has to be stored as
        // "branch-1".
        nextFound = DiscoveredServer{f->sim->baseUrl(), QStringLiteral("Tarlon POS"), QStringLiteral(" branch-1 ")};
        makeScreen();
        // The scan must still be reported as running when attach() returns; its result is taken up
        // later, while settled() runs the event loop.
        QVERIFY(screen->scanning());
        QCOMPARE(screen->card(), QStringLiteral("scanning"));
        QVERIFY(settled());
        QCOMPARE(finds, 1);
        QVERIFY(screen->autoConnectTried());
        QCOMPARE(storedUrl(), f->sim->baseUrl());
        QCOMPARE(ConnectionConfig(*f->store).branchId(), QStringLiteral("branch-1"));
        QVERIFY(f->wasInvalidated("connectionConfigProvider"));
        QCOMPARE(f->sim->lastRequestTarget(), QStringLiteral("/health"));
        QVERIFY(!screen->hasError());
    }

    void foundLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("named") << "Kitchen POS" << "Kitchen POS — http://10.0.0.5:8080";
        // Without a name the label is the bare address, with no dash left in front.
        QTest::newRow("nameless") << "" << "http://10.0.0.5:8080";
    }
    void foundLabel()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        TinyHttpServer refusing;
        refusing.status = 503;
        nextFound = DiscoveredServer{QStringLiteral("http://10.0.0.5:8080"), name, std::nullopt};
        screen = std::make_unique<SetupScreenController>();
        screen->setFinder([this] { return readyFuture(nextFound); });
        // No attach: no first scan, no automatic connection to an outside address.
        screen->setFinder([this] { return readyFuture(nextFound); });
        screen->scan(false);
        QVERIFY(settled());
        QCOMPARE(screen->foundLabel(), label);
        QCOMPARE(screen->card(), QStringLiteral("found"));
    }

    void nothingFoundEmphasisesTypingByHand()
    {
        makeScreen();
        QVERIFY(settled());
        QCOMPARE(screen->card(), QStringLiteral("notFound"));
        QVERIFY(screen->manualEmphasized());
        QVERIFY(screen->rescanEnabled());
        QVERIFY(!screen->hasError());
        // An empty scan does not use up the single automatic attempt.
        QVERIFY(!screen->autoConnectTried());
    }

    void autoConnectIsTriedOnce()
    {
        TinyHttpServer server;
        server.status = 503;
        nextFound = DiscoveredServer{server.baseUrl(), QStringLiteral("POS"), std::nullopt};
        makeScreen();
        QVERIFY(settled());
        // The one request is the automatic attempt, answered with 503. The count must still be 1
        // after the second scan, although that scan finds the same server.
        QCOMPARE(server.requestLines.size(), 1);
        QCOMPARE(screen->error(), QStringLiteral("Could not reach the server: %1/health").arg(server.baseUrl()));
        screen->scan();
        QVERIFY(settled());
        QCOMPARE(screen->card(), QStringLiteral("found"));
        QVERIFY(!screen->hasError()); // a scan clears the error
        QCOMPARE(server.requestLines.size(), 1);
        // Connect retries by hand.
        server.status = 200;
        // The spent automatic attempt does not block a connection asked for by hand, and this
        // request is answered with the new status 200.
        screen->connectFound();
        QVERIFY(settled());
        QCOMPARE(storedUrl(), server.baseUrl());
    }

    void schemeIsCheckedWithoutARequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no scheme") << "192.168.1.5:8080";
        // The scheme is compared with case, so capitals are refused like a missing scheme.
        QTest::newRow("capitals") << "HTTP://127.0.0.1:1";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("ftp") << "ftp://127.0.0.1";
    }
    void schemeIsCheckedWithoutARequest()
    {
        QFETCH(QString, address);
        makeScreen();
        QVERIFY(settled());
        screen->enterManual();
        const int before = f->sim->requestCount();
        screen->setAddress(address);
        screen->saveManual();
        // Checked without running the event loop: the refusal comes from within saveManual()
        // itself.
        QVERIFY(!screen->connecting());
        QCOMPARE(screen->error(), QStringLiteral("The address must start with http:// or https://"));
        QCOMPARE(f->sim->requestCount(), before);
        QVERIFY(!storedUrl());
    }

    void onlyStatus200Passes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stored");
        QTest::newRow("200") << 200 << true;
        // Success codes other than 200 are refused too, and so is the redirect below.
        QTest::newRow("204") << 204 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("302") << 302 << false;
        QTest::newRow("500") << 500 << false;
    }
    void onlyStatus200Passes()
    {
        QFETCH(int, status);
        QFETCH(bool, stored);
        TinyHttpServer server;
        server.status = status;
        makeScreen();
        QVERIFY(settled());
        screen->enterManual();
        screen->setAddress(QStringLiteral("  ") + server.baseUrl() + QStringLiteral(" "));
        screen->saveManual();
        // Shows that the check has begun; otherwise settled() could return at once and the checks
        // below would read the old state.
        QVERIFY(screen->connecting());
        QVERIFY(settled());
        QCOMPARE(storedUrl().has_value(), stored);
        QCOMPARE(screen->hasError(), !stored);
        if (!stored)
            QCOMPARE(screen->error(), QStringLiteral("Could not reach the server: %1/health").arg(server.baseUrl()));
        // value(0) gives an empty string when no request came, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(server.requestLines.value(0), QStringLiteral("GET /health HTTP/1.1"));
    }

    void aTrailingSlashIsKept()
    {
        TinyHttpServer server;
        makeScreen();
        QVERIFY(settled());
        screen->checkAndSave(server.baseUrl() + QLatin1Char('/'), QString());
        QVERIFY(settled());
        // Qt's HTTP stack folds the doubled slash of "<address>/" + "/health".
        QVERIFY(server.requestLines.value(0).endsWith(QStringLiteral("/health HTTP/1.1")));
        QCOMPARE(storedUrl(), server.baseUrl() + QLatin1Char('/'));
    }

    void aBlankBranchRemovesTheStoredOne()
    {
        // The old pair must be fully saved before the screen exists, so that the test proves a
        // removal and not just an absence.
        TestSupport::waitFor(ConnectionConfig(*f->store).save(QStringLiteral("http://old"), QStringLiteral("b-old")));
        makeScreen();
        QVERIFY(settled());
        screen->enterManual();
        screen->setAddress(f->sim->baseUrl());
        screen->setBranch(QStringLiteral("   "));
        screen->saveManual();
        QVERIFY(settled());
        QCOMPARE(storedUrl(), f->sim->baseUrl());
        QVERIFY(!ConnectionConfig(*f->store).branchId());
    }

    void aDeadPortAndASilentServerAreUnreachable()
    {
        makeScreen();
        QVERIFY(settled());
        {
            // Listening and closing again yields a port that was free a moment ago, so a
            // connection to it is refused.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            const quint16 port = probe.serverPort();
            probe.close();
            screen->checkAndSave(QStringLiteral("http://127.0.0.1:%1").arg(port), QString());
            QVERIFY(settled());
            QVERIFY(screen->error().startsWith(QStringLiteral("Could not reach the server: ")));
        }
        TinyHttpServer silent;
        silent.hold = true;
        screen->checkAndSave(silent.baseUrl(), QString());
        // The clock moves only once the request has arrived, so the time limit is tested on a
        // request already under way.
        QVERIFY(QTest::qWaitFor([&] { return !silent.held.isEmpty(); }, 5000));
        // The limit is 4000 ms on the fixture's clock: still connecting at 3999, given up one
        // millisecond later.
        f->clock.advance(3999);
        QVERIFY(screen->connecting());
        f->clock.advance(1);
        QVERIFY(settled());
        QCOMPARE(screen->error(), QStringLiteral("Could not reach the server: %1/health").arg(silent.baseUrl()));
        QVERIFY(!storedUrl());
    }

    void aFailingStoreShowsTheUnexpectedError()
    {
        QFile blocker(f->dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f = std::make_unique<EntryFixture>();
        QFile blocker2(f->dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker2.open(QIODevice::WriteOnly));
        blocker2.close();
        // "blocker" is a plain file, so "blocker/prefs.json" cannot be created under it and saving
        // fails, while the server itself answers normally.
        QVERIFY(f->setUp(nullptr, QStringLiteral("blocker/prefs.json")));
        makeScreen();
        QVERIFY(settled());
        screen->checkAndSave(f->sim->baseUrl(), QString());
        QVERIFY(settled());
        QVERIFY2(screen->error().startsWith(QStringLiteral("Unexpected error: ")), qPrintable(screen->error()));
        QVERIFY(!f->wasInvalidated("connectionConfigProvider"));
    }

    void manualModeKeepsTheFields()
    {
        makeScreen();
        QVERIFY(settled());
        QCOMPARE(screen->address(), QStringLiteral("http://"));
        screen->enterManual();
        QCOMPARE(screen->card(), QStringLiteral("manual"));
        screen->setAddress(QStringLiteral("http://192.168.1.5"));
        screen->setBranch(QStringLiteral("b-1"));
        screen->setAddress(QStringLiteral("no-scheme"));
        screen->saveManual();
        QVERIFY(screen->hasError());
        screen->backToAutomatic();
        QVERIFY(!screen->hasError());
        QVERIFY(settled());
        // One scan from attach() and one from backToAutomatic().
        QCOMPARE(finds, 2);
        screen->enterManual();
        QCOMPARE(screen->address(), QStringLiteral("no-scheme"));
        QCOMPARE(screen->branch(), QStringLiteral("b-1"));
    }

    void aGoneScreenDropsLateResults()
    {
        TinyHttpServer server;
        server.hold = true;
        makeScreen();
        QVERIFY(settled());
        screen->checkAndSave(server.baseUrl(), QString());
        QVERIFY(QTest::qWaitFor([&] { return !server.held.isEmpty(); }, 5000));
        // Taken before release(), which empties the list.
        QPointer<QTcpSocket> socket = server.held.first();
        screen.reset();
        server.release();
        QVERIFY(QTest::qWaitFor([&] { return !socket || socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
        // Gives a late result several rounds of the event loop in which to show up, so that the
        // empty store below means something.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!storedUrl());
        QVERIFY(!f->wasInvalidated("connectionConfigProvider"));
    }

    // https with a certificate this machine does not trust: refused with its
    // own message and a log line, and nothing is stored or sent.
    void anUntrustedCertificateIsRefused_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::newRow("signed by itself") << "self-signed";
        QTest::newRow("signed by an unknown authority") << "stranger-server";
        QTest::newRow("trusted authority, another host") << "elsewhere";
    }
    void anUntrustedCertificateIsRefused()
    {
        QFETCH(QString, certificate);
        if (!certificates)
            QSKIP("needs the openssl tool");
        // Kept in a named variable so that it lives through the whole check. In the "elsewhere"
        // row the authority is therefore trusted and only the host differs.
        const TrustedAuthority venue(certificates->certificate(QStringLiteral("venue")));
        const auto sim = secureSimulator(certificate);
        QVERIFY(sim);
        makeScreen();
        QVERIFY(settled());
        // Must be registered before the check starts, and the test fails if the line never comes.
        // The address is escaped because its dots would match any character; the reason in
        // brackets differs by row and is left open.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^✗ GET %1/health: SSL handshake failed: the server's certificate is not "
                                                               "trusted \\(.+\\)$")
                                                    .arg(QRegularExpression::escape(sim->baseUrl()))));
        screen->checkAndSave(sim->baseUrl(), QString());
        QVERIFY(settled());
        QCOMPARE(screen->error(), QStringLiteral("The server's certificate is not trusted: %1. Install the venue's "
                                                 "certificate authority (CA) on this computer.")
                                      .arg(sim->baseUrl()));
        QVERIFY(!storedUrl());
        // The handshake fails before any HTTP is sent, so the simulator counts no request.
        QCOMPARE(sim->requestCount(), 0);
    }

    void aTrustedCertificateIsAccepted()
    {
        if (!certificates)
            QSKIP("needs the openssl tool");
        const TrustedAuthority venue(certificates->certificate(QStringLiteral("venue")));
        const auto sim = secureSimulator(QStringLiteral("venue-server"));
        QVERIFY(sim);
        // Makes sure that the test really goes over https and cannot pass on a plain connection.
        QVERIFY(sim->baseUrl().startsWith(QLatin1String("https://")));
        makeScreen();
        QVERIFY(settled());
        screen->checkAndSave(sim->baseUrl(), QString());
        QVERIFY(settled());
        QVERIFY2(!screen->hasError(), qPrintable(screen->error()));
        QCOMPARE(storedUrl(), sim->baseUrl());
        QCOMPARE(sim->lastRequestTarget(), QStringLiteral("/health"));
    }

    void errorsFollowTheLanguage()
    {
        makeScreen();
        QVERIFY(settled());
        screen->checkAndSave(QStringLiteral("x"), QString());
        const QString english = screen->error();
        AppLocalizations::setCurrentLocale(QStringLiteral("ru"));
        // No new check is made in between: the text is built in the current language each time it
        // is read.
        QVERIFY(screen->error() != english);
        // The locale is shared by the whole process, and other tests compare English texts.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TstSetupScreen)
#include "tst_setup_screen.moc"
