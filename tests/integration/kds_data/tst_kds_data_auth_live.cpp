// Staff list and PIN check against the POS simulator's fixture staff: three
// active cooks (one inactive), a waiter, and a PIN shared by two cooks.
#include "DataHarness.h"

#include "PosSimulator.h"

#include "features/auth/data/AuthRepository.h"
#include "features/auth/data/EmployeeRepository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using TestSupport::failureOf;

namespace {

// Filled by captureLog while it is installed. It has to be a global because a Qt message handler
// is a bare function pointer with no room for a context of its own.
QStringList g_logLines;
QtMessageHandler g_previous = nullptr;

// Each message is stored as "category text", for example "kds.employees PIN check failed: ...", so
// a pattern can anchor on the category with "^". Debug messages are recorded but not passed on to
// the previous handler.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logLines.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
    if (g_previous && type != QtDebugMsg)
        g_previous(type, context, message);
}

} // namespace

// Every test gets its own harness and simulator from init(), so sessions, request counts and error
// settings do not leak from one test to the next. The repositories send real requests through the
// harness's client, while timeouts run on h->clock, which the simulator shares.
class TestKdsDataAuthLive : public QObject {
    Q_OBJECT

    std::unique_ptr<DataHarness> h;
    // Works on h's clock, so it is declared after h: members are destroyed in reverse order, and
    // the simulator goes first even without cleanup().
    std::unique_ptr<PosSimulator> sim;

private Q_SLOTS:
    void init()
    {
        h = std::make_unique<DataHarness>();
        sim = std::make_unique<PosSimulator>(PosSimulatorOptions{}, h->clock);
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        h->pointAt(sim->baseUrl());
    }

    void cleanup()
    {
        // The simulator is dropped before the harness whose clock it was given.
        sim.reset();
        h.reset();
    }

    void kitchenStaff()
    {
        EmployeeRepository repo(*h->client);
        const auto f = repo.listKitchen();
        // Waiting comes before result(), because QFuture::result() blocks the calling thread until
        // the future is done.
        QVERIFY(finishes(f));
        QStringList ids;
        for (const auto &e : f.result()) {
            QVERIFY(e.isActive && e.isKitchen());
            ids << e.id;
        }
        // The comparison covers the order as well as the ids. The inactive cook and the waiter
        // must not turn up here.
        QCOMPARE(ids, (QStringList{"e-1", "e-2", "e-3"}));
        QCOMPARE(sim->lastRequestTarget(), QStringLiteral("/api/v1/kds/employees"));
    }

    void pinSignsACookIn()
    {
        AuthRepository repo(*h->client, *h->session);
        const auto f = repo.verifyPin(QStringLiteral("1234"));
        QVERIFY(finishes(f));
        QCOMPARE(f.result().id, QStringLiteral("e-1"));
        // The test never touches the session itself: verifyPin() is what signs the cook in, with
        // the id and name from the server's answer.
        QVERIFY(h->session->isLoggedIn());
        QCOMPARE(h->session->userId(), std::optional<QString>(QStringLiteral("e-1")));
        QCOMPARE(h->session->userName(), std::optional<QString>(f.result().name));
        QCOMPARE(sim->lastRequestMethod(), QStringLiteral("POST"));
        QVERIFY(!sim->lastRequestHeader("Idempotency-Key").isEmpty());
        // The whole object is compared, so an "employeeId" key sent without a picked cook, even as
        // null, would fail here.
        QCOMPARE(QJsonDocument::fromJson(sim->lastRequestBody()).object(), (QJsonObject{{"pin", "1234"}}));
    }

    void pinRefusals_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("employeeId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // empty: the server's own text
        QTest::newRow("wrong") << "0000" << "" << 401 << "pin_invalid" << "";
        QTest::newRow("shared") << "5678" << "" << 409 << "pin_ambiguous" << "";
        // 5678 is shared, but e-1 is not one of its holders (that cook signs in with 1234). Naming
        // a cook turns the 409 of the row above into a plain 401.
        QTest::newRow("shared, other cook picked") << "5678" << "e-1" << 401 << "pin_invalid" << "";
        QTest::newRow("inactive cook") << "9999" << "" << 401 << "pin_invalid" << "";
        // The "-" stands for a refusal without a code, matching the value_or("-") in the test. The
        // message here is the repository's own constant, so it is compared exactly.
        QTest::newRow("waiter") << "4321" << "" << 403 << "-" << AuthRepository::kNotACook;
    }
    void pinRefusals()
    {
        QFETCH(QString, pin);
        QFETCH(QString, employeeId);
        QFETCH(QString, code);
        QFETCH(QString, message);
        AuthRepository repo(*h->client, *h->session);
        // An empty column becomes nullopt, which means that no cook was picked, rather than an
        // empty id being sent.
        const auto f = repo.verifyPin(pin, employeeId.isEmpty() ? std::nullopt : std::optional(employeeId));
        QVERIFY(finishes(f));
        const auto failure = failureOf<AuthFailure>(f);
        QVERIFY(failure);
        // A failure without a status would show up as 0 and so differ from the 401, 403 or 409 of
        // the row.
        QTEST(failure->statusCode().value_or(0), "status");
        QCOMPARE(failure->code().value_or(QStringLiteral("-")), code);
        if (message.isEmpty())
            QVERIFY(!failure->message().isEmpty());
        else
            QCOMPARE(failure->message(), message);
        QVERIFY(!h->session->isLoggedIn());
    }

    void sharedPinWithTheCookPicked()
    {
        AuthRepository repo(*h->client, *h->session);
        const auto f = repo.verifyPin(QStringLiteral("5678"), QStringLiteral("e-3"));
        QVERIFY(finishes(f));
        QCOMPARE(f.result().id, QStringLiteral("e-3"));
        // The picked cook must travel with the PIN, since the server cannot choose between the two
        // holders otherwise.
        QCOMPARE(QJsonDocument::fromJson(sim->lastRequestBody()).object().value("employeeId").toString(),
                 QStringLiteral("e-3"));
    }

    void pinIsNeverLogged()
    {
        // Turns on the debug output of the kds categories too, so the search below also covers the
        // request traces.
        QLoggingCategory::setFilterRules(QStringLiteral("kds.*=true"));
        g_logLines.clear();
        g_previous = qInstallMessageHandler(captureLog);
        AuthRepository repo(*h->client, *h->session);
        const auto ok = repo.verifyPin(QStringLiteral("1234"));
        const auto wrong = repo.verifyPin(QStringLiteral("8642"));
        const auto shared = repo.verifyPin(QStringLiteral("5678"));
        // All three must be done before the error rate goes up; a request still under way could
        // otherwise get the simulated error instead of its own answer.
        QVERIFY(finishes(ok) && finishes(wrong) && finishes(shared));
        sim->setErrorRate(100);
        const auto failed = repo.verifyPin(QStringLiteral("8642"));
        QVERIFY(finishes(failed));
        // Put back before the log is examined: a failing QVERIFY returns from the function at once
        // and would leave captureLog installed.
        qInstallMessageHandler(g_previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!g_logLines.isEmpty()); // the request traces were captured
        // A refusal is logged with what the server said; a shared PIN is no fault.
        QVERIFY2(!g_logLines.filter(QRegularExpression("^kds.employees PIN check failed: AuthFailure\\(401/pin_invalid\\)"))
                      .isEmpty(),
                 qPrintable(g_logLines.join('\n')));
        QVERIFY2(!g_logLines.filter(QRegularExpression("^kds.employees PIN shared by several cooks")).isEmpty(),
                 qPrintable(g_logLines.join('\n')));
        // The shared PIN has its own message, so its 409 must not also be reported as a failed
        // check.
        QVERIFY(g_logLines.filter(QRegularExpression("PIN check failed: AuthFailure\\(409")).isEmpty());
        for (const QString &line : g_logLines) {
            QVERIFY2(!line.contains(QLatin1String("1234")) && !line.contains(QLatin1String("8642")),
                     qPrintable(line));
        }
    }

    void slowServerIsNotAnswering()
    {
        sim->setResponseDelay(120'000);
        AuthRepository auth(*h->client, *h->session);
        EmployeeRepository staff(*h->client);
        const int before = sim->requestCount();
        const auto pin = auth.verifyPin(QStringLiteral("1234"));
        const auto list = staff.listKitchen();
        // This waits in real time until both requests have arrived. Moving the clock earlier could
        // run the timeout on requests that were never sent.
        QVERIFY(QTest::qWaitFor([&] { return sim->requestCount() >= before + 2; }, 10'000));
        // 31 s is past the client's timeout, while the simulator's answer, due after 120 s, is
        // still 89 s away.
        h->clock.advance(31'000);
        QVERIFY(finishes(pin) && finishes(list));
        QCOMPARE(failureOf<AuthFailure>(pin)->message(), AuthRepository::kNotAnswering);
        // No reply was received, so there is no status to report; this tells a timeout from a
        // refusal.
        QCOMPARE(failureOf<AuthFailure>(pin)->statusCode(), std::nullopt);
        QCOMPARE(failureOf<EmployeeFetchFailure>(list)->message(), EmployeeRepository::kNotAnswering);
        QVERIFY(!h->session->isLoggedIn());
    }

    void serverErrorDetailIsShown()
    {
        sim->setErrorRate(100);
        EmployeeRepository staff(*h->client);
        const auto list = staff.listKitchen();
        QVERIFY(finishes(list));
        // For a 500 the message is the text sent by the server, not one of the repository's
        // constants.
        QCOMPARE(failureOf<EmployeeFetchFailure>(list)->message(), QStringLiteral("Simulated server error"));
        QCOMPARE(failureOf<EmployeeFetchFailure>(list)->statusCode(), std::optional<int>(500));
    }
};

// No window is opened, so a QCoreApplication is enough, and the test runs without a display.
QTEST_GUILESS_MAIN(TestKdsDataAuthLive)
#include "tst_kds_data_auth_live.moc"
