/*
 * Drives the station picker against a simulated server: the list loads, stations are ticked, the
 * choice is confirmed or the user signs out, and loads and saves fail on request. Each test calls
 * open(), which builds the fixture, stores the server and attaches the screen; attaching already
 * starts the load. Most then call loaded(), which runs the event loop until the load has ended,
 * well or badly. The screen works on the fixture's container, so it has to go before the fixture.
 */
#include "EntryFixture.h"

#include "features/kds/presentation/entry/GroupPickerScreenController.h"

#include <QTest>

class TstKdsGroupPickerScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<EntryFixture> f;
    std::unique_ptr<GroupPickerScreenController> screen;

    // A null groups pointer leaves the simulator its own stations, while a pointer to an empty
    // array means a server with none. Gives false when any part of the setup fails, so callers
    // wrap it in QVERIFY.
    bool open(const QJsonArray *groups = nullptr, const QString &storePath = QStringLiteral("prefs.json"))
    {
        f = std::make_unique<EntryFixture>();
        // A path with a folder in it asks for a store that cannot be written. For
        // "blocker/prefs.json" a plain file named "blocker" is created where the folder would have
        // to be, so a later save fails.
        if (storePath.contains(QLatin1Char('/'))) {
            QFile blocker(f->dir.filePath(storePath.section(QLatin1Char('/'), 0, 0)));
            if (!blocker.open(QIODevice::WriteOnly))
                return false;
        }
        if (!f->setUp(groups, storePath))
            return false;
        // The server has to be stored before the screen attaches, because the load starts on
        // attach and needs an address.
        f->storeServer(true);
        screen = std::make_unique<GroupPickerScreenController>();
        screen->attach(f->container.get());
        return true;
    }
    // True means only that the load has ended, not that it worked; tests look at body() for the
    // outcome.
    bool loaded() { return QTest::qWaitFor([this] { return !screen->loading(); }, 10'000); }
    // toggle() takes a row, not an id, so tests look the row up here. An unknown id gives -1.
    int indexOf(const QString &id) const
    {
        for (int i = 0; i < screen->groups().size(); ++i)
            if (screen->groups()[i].value("id").toString() == id)
                return i;
        return -1;
    }

private Q_SLOTS:
    void cleanup()
    {
        screen.reset();
        f.reset();
    }

    void loadsTheStationsWithNothingTicked()
    {
        QVERIFY(open());
        // No event loop has run since the attach, so the screen is seen here in the middle of its
        // load.
        QVERIFY(screen->loading());
        QCOMPARE(screen->body(), QStringLiteral("loading"));
        QVERIFY(!screen->footerVisible());
        QVERIFY(loaded());
        QCOMPARE(screen->body(), QStringLiteral("list"));
        QCOMPARE(screen->groups().size(), 4);
        QCOMPARE(screen->selectedCount(), 0);
        QVERIFY(!screen->canConfirm());
        QVERIFY(screen->footerVisible());
    }

    void tickingAndUnticking()
    {
        QVERIFY(open());
        QVERIFY(loaded());
        // Cold is ticked, hot is ticked, then cold is unticked by a second toggle, which leaves
        // hot alone.
        screen->toggle(indexOf("cold"));
        screen->toggle(indexOf("hot"));
        screen->toggle(indexOf("cold"));
        QCOMPARE(screen->selectedIds(), QStringList{"hot"});
        QCOMPARE(screen->selectedCount(), 1);
        QVERIFY(screen->canConfirm());
    }

    void confirmingStoresInTickOrder()
    {
        QVERIFY(open());
        QVERIFY(loaded());
        screen->toggle(indexOf("bar"));
        screen->toggle(indexOf("hot"));
        screen->confirm();
        // While the save is out the confirm button is off, so a second press cannot store twice.
        QVERIFY(screen->saving());
        QVERIFY(!screen->canConfirm());
        QVERIFY(QTest::qWaitFor([this] { return f->wasInvalidated("connectionConfigProvider"); }, 5000));
        // Read back through a new ConnectionConfig on the store, so the check is on what was
        // stored and not on the screen's own state. Bar was ticked first and stays first.
        QCOMPARE(ConnectionConfig(*f->store).selectedKdsGroupIds(), (QStringList{"bar", "hot"}));
        // Saving stays on after a successful store, which keeps the button off until the screen is
        // left. Only a failed save turns it off again.
        QVERIFY(screen->saving());
    }

    void oddStations()
    {
        // Three gaps in the server's data: without an id the row is shown but cannot be chosen,
        // without a name the id becomes the label, and a colour without its hash is still read.
        const QJsonArray groups{
            QJsonObject{{"name", "No id"}, {"color", "#E53E3E"}},
            QJsonObject{{"id", "s2"}},
            QJsonObject{{"id", "s3"}, {"name", "Cold"}, {"color", "e53e3e"}},
        };
        QVERIFY(open(&groups));
        QVERIFY(loaded());
        const QVariantList items = screen->property("groups").toList();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].toMap().value("selectable").toBool(), false);
        QCOMPARE(items[1].toMap().value("label").toString(), QStringLiteral("s2"));
        QCOMPARE(items[2].toMap().value("color").value<QColor>(), QColor(0xFFE53E3E));
        // A toggle on a row that is not selectable is ignored, so the count stays at zero.
        screen->toggle(0);
        QCOMPARE(screen->selectedCount(), 0);
        screen->toggle(2);
        QCOMPARE(screen->selectedIds(), QStringList{"s3"});
    }

    // Just six hex digits count as a colour, with or without the hash and in either case. Anything
    // else, including the three and eight digit forms, gives the same fallback colour.
    void dotColours_data()
    {
        QTest::addColumn<QJsonValue>("color");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("hash") << QJsonValue("#E53E3E") << 0xFFE53E3Eu;
        QTest::newRow("no hash, lower case") << QJsonValue("e53e3e") << 0xFFE53E3Eu;
        QTest::newRow("short form") << QJsonValue("#FFF") << 0xFF38A169u;
        QTest::newRow("eight digits") << QJsonValue("#80E53E3E") << 0xFF38A169u;
        QTest::newRow("a word") << QJsonValue("red") << 0xFF38A169u;
        QTest::newRow("empty") << QJsonValue("") << 0xFF38A169u;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0xFF38A169u;
        QTest::newRow("a number") << QJsonValue(16711680) << 0xFF38A169u;
    }
    void dotColours()
    {
        QFETCH(QJsonValue, color);
        QFETCH(quint32, argb);
        QJsonObject group{{"id", "x"}};
        // An undefined value stands for a group with no "color" key at all, so the key is left
        // out.
        if (!color.isUndefined())
            group.insert("color", color);
        QCOMPARE(GroupPickerScreenController::dotColor(group).rgba(), argb);
    }

    void noStationsShowsTheEmptyCard()
    {
        const QJsonArray none;
        QVERIFY(open(&none));
        QVERIFY(loaded());
        QCOMPARE(screen->body(), QStringLiteral("empty"));
        QVERIFY(!screen->footerVisible());
    }

    void loadFailures_data()
    {
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("server refuses") << false << "";
        QTest::newRow("malformed answer") << true << "Unexpected error: ";
    }
    void loadFailures()
    {
        QFETCH(bool, malformed);
        QFETCH(QString, prefix);
        QVERIFY(open());
        // The load began in open(), but its answer needs the event loop, which first runs in
        // loaded(). A fault set here is therefore still in time to hit that first request.
        if (malformed)
            f->sim->setMalformedJson(true);
        else
            f->sim->setErrorRate(100);
        QVERIFY(loaded());
        QCOMPARE(screen->body(), QStringLiteral("error"));
        // Every string starts with an empty prefix, so for the refused request the next check,
        // that there is some text, is the one that counts.
        QVERIFY(screen->error().startsWith(prefix));
        QVERIFY(!screen->error().isEmpty());
        // A failed load takes over the whole body. The inline form is for a failed save, where the
        // list is still on show.
        QVERIFY(!screen->inlineError());
        f->sim->clearFaults();
        screen->load();
        // A new load clears the old error at once, before any answer has come.
        QVERIFY(!screen->hasError());
        QVERIFY(loaded());
        QCOMPARE(screen->body(), QStringLiteral("list"));
    }

    void aFailedSaveKeepsTheSelection()
    {
        QVERIFY(open(nullptr, QStringLiteral("blocker/prefs.json")));
        QVERIFY(loaded());
        screen->toggle(indexOf("grill"));
        screen->confirm();
        QVERIFY(QTest::qWaitFor([this] { return !screen->saving(); }, 5000));
        QVERIFY(screen->inlineError());
        QVERIFY(screen->error().startsWith(QStringLiteral("Unexpected error: ")));
        // After a failed save the ticks are kept and confirm is on again, so the user can simply
        // retry. Nothing is invalidated, as nothing was stored.
        QCOMPARE(screen->selectedIds(), QStringList{"grill"});
        QVERIFY(screen->canConfirm());
        QVERIFY(!f->wasInvalidated("connectionConfigProvider"));
    }

    void signingOutKeepsTheServer()
    {
        QVERIFY(open());
        QVERIFY(loaded());
        screen->signOut();
        QVERIFY(QTest::qWaitFor([this] { return f->wasInvalidated("authStateProvider"); }, 5000));
        QVERIFY(!SessionStorage(*f->store).isLoggedIn());
        // Signing out ends the session but leaves the server's address in the store, so it need
        // not be entered again.
        QCOMPARE(ConnectionConfig(*f->store).baseUrl(), f->sim->baseUrl());
    }

    void aGoneScreenDropsTheLateList()
    {
        QVERIFY(open());
        f->sim->setResponseDelay(1000);
        // A running timer on the fake clock shows that the delayed answer is pending. Only then is
        // the screen destroyed, so that the answer comes too late for it.
        QVERIFY(QTest::qWaitFor([this] { return f->clock.activeTimerCount() > 0; }, 5000));
        bool answered = false;
        connect(f->sim.get(), &PosSimulator::requestHandled, this, [&] { answered = true; });
        screen.reset();
        QVERIFY(QTest::qWaitFor([&] {
            f->clock.advance(100);
            return answered;
        }, 5000));
        // The answer has left the simulator but still has to reach the client side, so some more
        // rounds of events are run. A callback into the destroyed screen would show up here.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(ConnectionConfig(*f->store).selectedKdsGroupIds(), QStringList());
    }
};

QTEST_MAIN(TstKdsGroupPickerScreen)
#include "tst_kds_group_picker_screen.moc"
