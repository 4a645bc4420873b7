/*
 * Lets Qt Quick tests drive the board's store by hand: the container gets a fake clock, a silent
 * sound player and a store whose endpoints wait for the test's answers. A test loads a feed or
 * triggers an action in a view, then answers or fails the latest waiting call. The functions that
 * do so end in settle() before the test looks at the views. Answers go to the last waiting entry,
 * so the action must have made its call first. reset() replaces store and endpoints together
 * between tests.
 */
#include "BoardQmlFixture.h"

#include "core/providers/CoreProviders.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/presentation/store/KdsSelectionNotifier.h"
#include "features/preferences/KdsAppearanceSettings.h"
#include "features/preferences/KdsBoardSettings.h"
#include "features/preferences/KdsScreenRole.h"

#include "TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

// The order matters: the endpoints exist before buildStore() hands them to the store, and the
// address, the group and the signed-in cook are saved before the store is built over that
// configuration and session.
BoardQmlFixture::BoardQmlFixture(QObject *parent) : QObject(parent), m_api(std::make_unique<FakeBoardBackend>())
{
    AppContainer &c = m_env.container();
    c.overrideWith(schedulerProvider, borrowHolder<Scheduler>(m_scheduler));
    // Views are tested without a sound card's say.
    struct Silence final : SoundPlayer {
        void play(AlertSound, double) override {}
    };
    m_silence = std::make_shared<Silence>();
    c.overrideWith(soundPlayerProvider, m_silence);
    auto config = c.read(connectionConfigProvider);
    (void)config->save(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
    (void)config->saveGroups({QStringLiteral("hot")});
    (void)c.read(sessionStorageProvider)->markLoggedIn(QStringLiteral("cook-1"), QStringLiteral("Aziz"),
                                                       QStringLiteral("cook"));
    buildStore();
}

BoardQmlFixture::~BoardQmlFixture() = default;

// Expects m_api to be set. Used by the constructor and by reset(), which must also invalidate the
// provider since an earlier store was already in use.
void BoardQmlFixture::buildStore()
{
    AppContainer &c = m_env.container();
    m_notifier = std::make_shared<KdsNotifier>(*m_api, *c.read(connectionConfigProvider),
                                               *c.read(sessionStorageProvider), m_scheduler);
    c.overrideWith(kdsNotifierProvider, m_notifier);
}

void BoardQmlFixture::attachTo(QQmlEngine *engine)
{
    m_env.qmlEngineAvailable(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("fixture"), this);
}

// Hands the feed straight to the store instead of answering a waiting request. Times are mapped
// against the fake clock. A KdsException on the way gives a warning and false.
bool BoardQmlFixture::load(const QVariantMap &feed)
{
    try {
        const KdsFeedDto dto = KdsFeedDto::fromJson(QJsonObject::fromVariantMap(feed));
        m_notifier->applyFeed(KdsMapper::feedFromDto(dto, m_scheduler.now()));
    } catch (const KdsException &e) {
        qWarning().noquote() << "feed refused:" << e.message();
        return false;
    }
    settle();
    return true;
}

void BoardQmlFixture::failRefresh(const QString &message)
{
    (void)m_notifier->refresh(false);
    // last() needs an entry, so refresh() must have asked for the feed by the time it returns.
    m_api->feeds.last().fail(KdsApiFailure(message));
    settle();
}

// The request stays open until a test ends it, for instance with dropPendingRefresh().
void BoardQmlFixture::startRefresh()
{
    (void)m_notifier->refresh(false);
    settle();
}

void BoardQmlFixture::reset()
{
    AppContainer &c = m_env.container();
    c.read(kdsSelectionProvider)->exit();
    setScreenRole(QStringLiteral("kitchen"));
    (void)c.read(kdsBoardSettingsProvider)->update(KdsBoardSettings::defaults());
    c.read(kdsAppearanceSettingsProvider)->update(KdsAppearanceSettings{});
    // A fresh store over fresh endpoints; the old endpoints stay alive for
    // the old store until every view let go of it.
    m_retired.push_back(std::move(m_api));
    m_api = std::make_unique<FakeBoardBackend>();
    buildStore();
    // Comes after buildStore(), so that whoever reads the provider again finds the new store.
    c.invalidate(kdsNotifierProvider);
    settle();
}

// An unknown name gives false and leaves the role as it was.
bool BoardQmlFixture::setScreenRole(const QString &role)
{
    const std::optional<KdsScreenRole> next = kdsScreenRoleFromName(role);
    if (!next)
        return false;
    const bool stored = TestSupport::waitFor(m_env.container().read(kdsScreenRoleProvider)->update(*next));
    settle();
    return stored;
}

void BoardQmlFixture::advance(int ms)
{
    m_scheduler.advance(ms);
    settle();
}

// An index out of range gives an empty list, the same as a call without arguments.
QVariantList BoardQmlFixture::callArgs(int index) const
{
    QVariantList args;
    if (index >= 0 && index < m_api->calls.size())
        for (const QString &a : m_api->calls[index].args)
            args << a;
    return args;
}

void BoardQmlFixture::dropPendingRefresh()
{
    // Without any feed request this does nothing, unlike the answer functions, which need a
    // waiting call.
    if (!m_api->feeds.isEmpty())
        m_api->feeds.last().fail(KdsApiFailure(QStringLiteral("Tarmoq xatoligi")));
    settle();
}

// One result per entry in the order given: [true, false] answers with a success and then a
// failure.
void BoardQmlFixture::answerBulk(const QVariantList &oks)
{
    BulkStatusResultDto answer;
    for (const QVariant &ok : oks)
        answer.results.append(BulkStatusItemResultDto{ok.toBool()});
    m_api->bulkAnswers.last().complete(answer);
    settle();
}

void BoardQmlFixture::answerOrderCall()
{
    // The name of the latest recorded call decides which queue holds the waiting answer:
    // serveOrder and acknowledgeStop are answered without a value, the others with an order.
    // Answer before another call is recorded, or the wrong queue is taken.
    const QString last = m_api->callNames().value(m_api->calls.size() - 1);
    if (last == QLatin1String("serveOrder") || last == QLatin1String("acknowledgeStop"))
        m_api->voidAnswers.last().complete();
    else
        m_api->orderAnswers.last().complete(KdsOrderDto{});
    settle();
}

void BoardQmlFixture::failOrderCall(const QString &message)
{
    // Must choose the queue by the same names as answerOrderCall().
    const QString last = m_api->callNames().value(m_api->calls.size() - 1);
    if (last == QLatin1String("serveOrder") || last == QLatin1String("acknowledgeStop"))
        m_api->voidAnswers.last().fail(KdsApiFailure(message));
    else
        m_api->orderAnswers.last().fail(KdsApiFailure(message));
    settle();
}

void BoardQmlFixture::answerLineCall(const QString &status)
{
    KdsItemStatusResultDto answer;
    answer.itemStatus = status;
    m_api->itemAnswers.last().complete(answer);
    settle();
}

void BoardQmlFixture::failBulk()
{
    m_api->bulkAnswers.last().fail(KdsApiFailure(QStringLiteral("Tarmoq xatoligi")));
    settle();
}

void BoardQmlFixture::setBoardSettings(const QVariantMap &map)
{
    (void)m_env.container().read(kdsBoardSettingsProvider)
        ->update(KdsBoardSettings::fromMap(QJsonObject::fromVariantMap(map)));
    settle();
}

void BoardQmlFixture::setAppearance(bool statusMarks, bool colorBlindSafe)
{
    m_env.container().read(kdsAppearanceSettingsProvider)->update({.statusMarks = statusMarks,
                                                                   .colorBlindSafe = colorBlindSafe});
    settle();
}

// Signs the same cook in again under another name; the provider is invalidated so that the name is
// read anew.
void BoardQmlFixture::setUserName(const QString &name)
{
    (void)m_env.container().read(sessionStorageProvider)->markLoggedIn(QStringLiteral("cook-1"), name,
                                                                        QStringLiteral("cook"));
    m_env.container().invalidate(authStateProvider);
    settle();
}

bool BoardQmlFixture::signedIn() const
{
    return *m_env.container().read(authStateProvider);
}

QString BoardQmlFixture::errorMessage() const
{
    return m_notifier->errorMessageText();
}

QString BoardQmlFixture::ago(int minutes, int seconds) const
{
    // ago(2, 30) is 2 * 60 + 30 = 150 seconds before the fake now.
    return m_scheduler.now().addSecs(-(minutes * 60 + seconds)).toString(Qt::ISODate);
}

void BoardQmlFixture::holdKey(QQuickItem *anyItem, int key, int heldMs, bool flagged)
{
    QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
    if (!window)
        return;
    // The events' own times, in ms as a window system stamps them; a
    // moment after whatever came before.
    advance(1);
    quint64 at = quint64(m_scheduler.now().toMSecsSinceEpoch());
    // Reads `at` by reference, so each event carries the time reached so far. The repeat flag is
    // set only when the caller wants it flagged.
    const auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat && flagged);
        event.setTimestamp(at);
        QGuiApplication::sendEvent(window, &event);
        settle();
    };
    constexpr int kDelay = 500;
    constexpr int kEvery = 33;
    send(QEvent::KeyPress, false);
    // A hold shorter than the delay gives one press and one release. With 600 ms the repeats come
    // at 500, 533 and 566, and the final release at 599, as another 33 ms would pass 600.
    int held = std::min(kDelay, heldMs);
    advance(held);
    at += quint64(held);
    while (held + kEvery <= heldMs) {
        // Release and press share one timestamp, since `at` moves only after both; unflagged, that
        // is the only mark of a repeat.
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
        advance(kEvery);
        held += kEvery;
        // Moves in step with advance(), to keep the event times equal to the fake clock.
        at += kEvery;
    }
    send(QEvent::KeyRelease, false);
}

// Creates the directory when needed; without KDS_BINARY_DIR it lies under the current directory.
QString BoardQmlFixture::screenshotPath(const QString &name) const
{
    const QString dir = qEnvironmentVariable("KDS_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}
