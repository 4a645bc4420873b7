#include "FakeScheduler.h"
#include "QmlTestEnvironment.h"
#include "TestSupport.h"

#include "core/providers/CoreProviders.h"
#include "core/l10n/LocaleNotifier.h"
#include "features/history/data/KdsHistoryStore.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KdsPlugin)

// What the Speed of service views see: the app's container on fake time (it
// is 14:00 on a Saturday) over a history of their own, which a test seeds
// with a known day, the day before and the same day a week before.
class ServiceFixture : public QObject {
    Q_OBJECT
public:
    ServiceFixture() : m_clock(QDateTime(QDate(2026, 3, 14), QTime(14, 0)))
    {
        m_env.container().overrideWith(schedulerProvider, borrowHolder<Scheduler>(m_clock));
    }

    void attachTo(QQmlEngine *engine)
    {
        m_env.qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), this);
    }

    // An empty history in a folder of its own; views built after it read it.
    Q_INVOKABLE void freshHistory()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QString::number(++m_histories))));
        m_env.container().invalidate(kdsHistoryProvider);
    }

    // Today: two tickets at 11 (10 and 14 minutes), three at 12 (8, 30 and
    // one still cooking), one at 13:10 (25, delivery, cold: ready at 13:35,
    // inside the strip's half hour). Yesterday: one at 12 (12 minutes). A
    // week before: two at 19 (20 minutes each).
    Q_INVOKABLE void seed()
    {
        const QDate today = m_clock.now().date();
        QList<KdsHistoryEvent> events;
        const auto ticket = [&](const QString &id, const QDate &day, int hour, int minute, int readyAfter,
                                const QString &mode = QStringLiteral("DINE_IN"),
                                const QString &station = QStringLiteral("hot"), const QString &dish = QStringLiteral("Plov")) {
            const qint64 fired = QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch();
            KdsHistoryEvent seen;
            seen.kind = KdsHistoryEventKind::seen;
            seen.orderId = id;
            seen.firedAt = fired;
            seen.at = fired;
            seen.orderNumber = 1;
            seen.serviceMode = mode;
            seen.channel = QStringLiteral("OWN");
            seen.stations = {station};
            seen.targetMinutes = 20;
            events << seen;
            if (readyAfter < 0)
                return;
            KdsHistoryEvent line = seen;
            line.kind = KdsHistoryEventKind::lineReady;
            line.at = fired + qint64(readyAfter) * 60'000;
            line.lineId = id + QStringLiteral("-1");
            line.productId = QStringLiteral("p-") + dish.toLower();
            line.productName = dish;
            line.quantity = 1;
            events << line;
            KdsHistoryEvent ready = line;
            ready.kind = KdsHistoryEventKind::ready;
            ready.lineId.clear();
            events << ready;
        };
        ticket("t1", today, 11, 5, 10);
        ticket("t2", today, 11, 40, 14, "DINE_IN", "hot", "Shashlik");
        ticket("t3", today, 12, 0, 8);
        ticket("t4", today, 12, 10, 30, "TAKEAWAY", "hot", "Lagman");
        ticket("t5", today, 12, 50, -1);
        ticket("t6", today, 13, 10, 25, "DELIVERY", "cold", "Salad");
        ticket("y1", today.addDays(-1), 12, 0, 12);
        ticket("w1", today.addDays(-7), 19, 0, 20);
        ticket("w2", today.addDays(-7), 19, 30, 20);
        const auto history = m_env.container().read(kdsHistoryProvider);
        history->record(events);
        (void)TestSupport::waitFor(history->flush());
    }

    // "uz", "en" or "ru", as the settings dialog sets it.
    Q_INVOKABLE void setLanguage(const QString &code)
    {
        m_env.container().read(localeProvider)->setLocale(code);
    }

    Q_INVOKABLE QString screenshotPath(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("KDS_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name + QStringLiteral(".png");
    }

private:
    QmlTestEnvironment m_env;
    FakeScheduler m_clock;
    QTemporaryDir m_dir;
    int m_histories = 0;
};

class ServiceQmlSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        if (!m_fixture)
            m_fixture = std::make_unique<ServiceFixture>();
        m_fixture->attachTo(engine);
    }

private:
    std::unique_ptr<ServiceFixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(KDS_QML_TEST_NAME, ServiceQmlSetup)

#include "service_qml_main.moc"
