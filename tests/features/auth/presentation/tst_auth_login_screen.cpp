/*
 * Drives the login screen's controller without any view: digits go in through addDigit or
 * handleKey, the fourth sends the PIN to a simulated POS server, and the tests read back what the
 * controller shows and what the preference store holds. A successful sign-in is recognised by the
 * invalidation of authStateProvider, since the controller stays busy from then on; refusals and
 * failures end with busy() false instead. Fixture and screen are built anew for each test, and the
 * screen has to be attached to the container before digits are typed.
 */
#include "EntryFixture.h"

#include "features/auth/data/AuthRepository.h"
#include "features/auth/presentation/LoginScreenController.h"

#include <QTest>

class TstAuthLoginScreen : public QObject {
    Q_OBJECT
private:
    // Owns the container that the screen is attached to, so it has to outlive the screen.
    std::unique_ptr<EntryFixture> f;
    std::unique_ptr<LoginScreenController> screen;

    void type(const QString &digits)
    {
        for (QChar d : digits)
            screen->addDigit(QString(d));
    }
    // Returns at once when nothing is running, so call it only after a step that has already set
    // busy. The fourth digit does that before addDigit returns. It is no use after a successful
    // sign-in, where the screen stays busy and the wait would run out its ten seconds.
    bool settled() { return QTest::qWaitFor([this] { return !screen->busy(); }, 10'000); }
    // Reads the store through a fresh SessionStorage, so it reports what was saved and not what
    // the controller believes.
    bool signedIn() const { return SessionStorage(*f->store).isLoggedIn(); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<EntryFixture>();
        QVERIFY(f->setUp());
        // Needs the simulator's address, so it comes after setUp, and it has to be stored before
        // the screen is attached and starts asking.
        f->storeServer();
        screen = std::make_unique<LoginScreenController>();
        screen->attach(f->container.get());
    }
    void cleanup()
    {
        // The screen goes first because it works on the fixture's container.
        screen.reset();
        f.reset();
    }

    void threeDigitsWaitTheFourthSends()
    {
        // Taken before typing, so the comparison after three digits proves that no request was
        // handled for an incomplete PIN.
        const int before = f->sim->requestCount();
        type(QStringLiteral("123"));
        QCOMPARE(screen->pinLength(), 3);
        QVERIFY(!screen->busy());
        QCOMPARE(f->sim->requestCount(), before);
        screen->addDigit(QStringLiteral("4"));
        QVERIFY(screen->verifying());
        // A fifth digit while the check runs is ignored, and the keyboard says so.
        QVERIFY(!screen->handleKey(Qt::Key_5, QStringLiteral("5")));
        screen->addDigit(QStringLiteral("5"));
        QCOMPARE(screen->pinLength(), 4);
        // Waits for the invalidation and not for settled(), because a successful sign-in leaves
        // the screen busy.
        QVERIFY(QTest::qWaitFor([this] { return f->wasInvalidated("authStateProvider"); }, 10'000));
        QVERIFY(signedIn());
        QCOMPARE(SessionStorage(*f->store).userId(), QStringLiteral("e-1"));
        // Kept busy until the gate replaces the screen.
        QVERIFY(screen->verifying());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong PIN") << "0000" << "Wrong PIN";
        QTest::newRow("a waiter's PIN") << "4321" << AuthRepository::kNotACook;
    }
    // Both rows are answers the server gave properly, and both leave the keypad ready for another
    // try: PIN emptied, no picker, no change of sign-in state.
    void refusals()
    {
        QFETCH(QString, pin);
        QFETCH(QString, message);
        type(pin);
        QVERIFY(settled());
        QCOMPARE(screen->message(), message);
        QCOMPARE(screen->pinLength(), 0);
        QVERIFY(!screen->pickerMode());
        QVERIFY(!f->wasInvalidated("authStateProvider"));
        // The message goes with the next digit.
        screen->addDigit(QStringLiteral("1"));
        QVERIFY(!screen->hasMessage());
    }

    void serverFailures_data()
    {
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("server error") << false << "";
        QTest::newRow("malformed answer") << true << "Unexpected error: ";
    }
    // Here the answer itself is unusable. The PIN is emptied as after a refusal, and nothing may
    // be stored as a session.
    void serverFailures()
    {
        QFETCH(bool, malformed);
        QFETCH(QString, prefix);
        if (malformed)
            f->sim->setMalformedJson(true);
        else
            f->sim->setErrorRate(100);
        type(QStringLiteral("1234"));
        QVERIFY(settled());
        QVERIFY(screen->hasMessage());
        QVERIFY2(screen->message().startsWith(prefix), qPrintable(screen->message()));
        QCOMPARE(screen->pinLength(), 0);
        QVERIFY(!signedIn());
    }

    // 5678 belongs to several people, so the first check cannot sign anyone in. The controller
    // keeps the PIN, offers the candidates, and sends it again together with the chosen person's
    // id.
    void aSharedPinTurnsIntoThePicker()
    {
        type(QStringLiteral("5678"));
        QVERIFY(settled());
        QVERIFY(screen->pickerMode());
        QCOMPARE(screen->pinLength(), 4); // kept for the second check
        QVERIFY(!screen->hasMessage());
        const QVariantList cards = screen->candidateItems();
        QVERIFY(cards.size() >= 2);
        int index = -1;
        // Looked up by id, so the test does not depend on the order of the cards.
        for (int i = 0; i < cards.size(); ++i)
            if (cards[i].toMap().value("id") == QStringLiteral("e-3"))
                index = i;
        QVERIFY(index >= 0);
        QCOMPARE(cards[index].toMap().value("initial").toString(), QStringLiteral("B"));
        screen->pickCandidate(index);
        QVERIFY(QTest::qWaitFor([this] { return f->wasInvalidated("authStateProvider"); }, 10'000));
        QCOMPARE(SessionStorage(*f->store).userId(), QStringLiteral("e-3"));
        // Shows that the second check named a person; the PIN alone would be ambiguous again.
        QCOMPARE(f->sim->lastRequestBody().contains("\"employeeId\""), true);
    }

    // Picks e-1, whose own PIN is 1234, while 5678 is held, so the server refuses. The refusal
    // empties the PIN but leaves the cards up.
    void aFailedPickEmptiesThePinButKeepsThePicker()
    {
        type(QStringLiteral("5678"));
        QVERIFY(settled());
        const QVariantList cards = screen->candidateItems();
        int other = -1;
        for (int i = 0; i < cards.size(); ++i)
            if (cards[i].toMap().value("id") == QStringLiteral("e-1"))
                other = i;
        QVERIFY(other >= 0);
        screen->pickCandidate(other);
        QVERIFY(settled());
        QCOMPARE(screen->message(), QStringLiteral("Wrong PIN"));
        QCOMPARE(screen->pinLength(), 0);
        QVERIFY(screen->pickerMode());
        // With the PIN already emptied, the same pick now ends in the empty-PIN message instead of
        // a second "Wrong PIN".
        screen->pickCandidate(other);
        QVERIFY(settled());
        QCOMPARE(screen->message(), AuthRepository::kEmptyPin);
        // Escape leaves the picker.
        QVERIFY(screen->handleKey(Qt::Key_Escape, QString()));
        QVERIFY(!screen->pickerMode());
        QVERIFY(!screen->hasMessage());
    }

    void aFailingStaffListStaysOnTheKeypad()
    {
        // Failures are switched on only once the verify request has been handled, so the PIN check
        // still succeeds and it is the request after it, for the staff list, that fails. Setting
        // the rate before typing would test a failed check instead.
        connect(f->sim.get(), &PosSimulator::requestHandled, this, [this](const QString &, const QString &target, int) {
            if (target.contains(QLatin1String("verify")))
                f->sim->setErrorRate(100);
        });
        type(QStringLiteral("5678"));
        QVERIFY(settled());
        QVERIFY(!screen->pickerMode());
        QCOMPARE(screen->pinLength(), 0);
        QCOMPARE(screen->message(), QStringLiteral("This PIN belongs to more than one person — ask your manager"));
    }

    // Each row starts from the two digits "12", so length 3 means a digit was added, 1 that one
    // was removed, 0 that all were cleared, and 2 that the key was left alone.
    void keyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("length");
        QTest::newRow("digit") << int(Qt::Key_7) << "7" << true << 3;
        QTest::newRow("keypad digit") << int(Qt::Key_7) << "7" << true << 3;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << true << 1;
        QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b" << true << 0;
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << false << 2;
        QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << false << 2;
        QTest::newRow("two characters") << int(Qt::Key_unknown) << "12" << false << 2;
        // U+0663 counts as a digit in Unicode, so a plain isDigit() test would accept it; the
        // keypad takes ASCII digits only.
        QTest::newRow("arabic-indic digit") << int(Qt::Key_unknown) << QString(QChar(0x0663)) << false << 2;
    }
    void keyboard()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, handled);
        QFETCH(int, length);
        type(QStringLiteral("12"));
        QCOMPARE(screen->handleKey(key, text), handled);
        QCOMPARE(screen->pinLength(), length);
    }

    void clearAndBackspace()
    {
        // Backspace on an empty PIN has to be harmless.
        screen->backspace();
        QCOMPARE(screen->pinLength(), 0);
        type(QStringLiteral("98"));
        screen->backspace();
        QCOMPARE(screen->pin(), QStringLiteral("9"));
        screen->clear();
        QCOMPARE(screen->pin(), QString());
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << "aziz" << "A";
        QTest::newRow("leading blanks") << "   dilnoza" << "D";
        QTest::newRow("cyrillic") << "жасур" << "Ж";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("blank") << "   " << "?";
    }
    // The first character that is not blank, in upper case and in any script; a name of blanks
    // only gives a question mark.
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(LoginScreenController::initialOf(name), initial);
    }

    void changingTheServerForgetsIt()
    {
        screen->changeServer();
        QVERIFY(QTest::qWaitFor([this] { return f->wasInvalidated("connectionConfigProvider"); }, 5000));
        QVERIFY(!ConnectionConfig(*f->store).baseUrl());
    }

    // The controller is destroyed while its request is under way; the late answer must neither
    // reach it nor sign anyone in.
    void aGoneScreenDropsTheLateAnswer()
    {
        bool answered = false;
        connect(f->sim.get(), &PosSimulator::requestHandled, this, [&] { answered = true; });
        type(QStringLiteral("1234"));
        QVERIFY(screen->verifying());
        // Gone before the answer can arrive.
        screen.reset();
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 5000));
        // The simulator having handled the request does not mean the answer has been read, so the
        // event loop gets twenty more turns before the absence of an invalidation counts.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!f->wasInvalidated("authStateProvider"));
    }
};

QTEST_MAIN(TstAuthLoginScreen)
#include "tst_auth_login_screen.moc"
