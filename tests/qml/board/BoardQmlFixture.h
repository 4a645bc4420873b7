#pragma once

#include "QmlTestEnvironment.h"

#include "BoardFixture.h"

#include "core/sound/SoundPlayer.h"

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

// What the board views see in Qt Quick tests: the app's container with the
// board store over hand-answered endpoints and fake time. Tests feed wire
// answers and read which endpoints were called.
class BoardQmlFixture : public QObject {
    Q_OBJECT
public:
    explicit BoardQmlFixture(QObject *parent = nullptr);
    ~BoardQmlFixture() override;

    void attachTo(QQmlEngine *engine);

    // Publishes a feed in wire form ({serverTime, targets, orders}) as a
    // successful refresh does.
    Q_INVOKABLE bool load(const QVariantMap &feed);
    // A visible refresh that fails with this message.
    Q_INVOKABLE void failRefresh(const QString &message);
    // A visible refresh left waiting: the board is loading.
    Q_INVOKABLE void startRefresh();
    // Back to a store that never loaded, with no calls recorded.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void advance(int ms);
    Q_INVOKABLE QStringList callNames() const { return m_api->callNames(); }
    Q_INVOKABLE QVariantList callArgs(int index) const;
    // The silent refresh an action started ends without news.
    Q_INVOKABLE void dropPendingRefresh();
    Q_INVOKABLE void answerBulk(const QVariantList &oks);
    // The server takes, or refuses, the latest bump, serve or recall.
    Q_INVOKABLE void answerOrderCall();
    Q_INVOKABLE void failOrderCall(const QString &message);
    // The server takes the latest line change with this status ("COOKING").
    Q_INVOKABLE void answerLineCall(const QString &status);
    Q_INVOKABLE void failBulk();
    Q_INVOKABLE void setBoardSettings(const QVariantMap &map);
    Q_INVOKABLE void setUserName(const QString &name);
    // The applied status marks and colour-blind safe palette (the holder, as Apply leaves it).
    Q_INVOKABLE void setAppearance(bool statusMarks, bool colorBlindSafe);
    Q_INVOKABLE bool signedIn() const;
    Q_INVOKABLE QString errorMessage() const;
    Q_INVOKABLE void settle() { BoardFixture::settle(); }
    // Local time on the fake clock, in wire form, minutes and seconds before now.
    Q_INVOKABLE QString ago(int minutes, int seconds = 0) const;
    // A key held down for heldMs on the fake clock, as a keyboard sends it:
    // the press, then after 500 ms a repeated release and press every 33 ms,
    // then the release. Goes to the window of `anyItem`. Unflagged: the
    // repeats come as plain releases and presses of one instant each, as X
    // delivers them to a display that read its queue between the two.
    Q_INVOKABLE void holdKey(QQuickItem *anyItem, int key, int heldMs, bool flagged = true);
    // Where pictures of the views go: <build>/screenshots.
    Q_INVOKABLE QString screenshotPath(const QString &name) const;
    Q_INVOKABLE QDateTime now() const { return m_scheduler.now(); }
    // Stores the screen role ("kitchen", "expo", "customer") and waits for it
    // to show; reset() puts the kitchen back.
    Q_INVOKABLE bool setScreenRole(const QString &role);

private:
    void buildStore();

    mutable QmlTestEnvironment m_env;
    FakeScheduler m_scheduler;
    std::unique_ptr<FakeBoardBackend> m_api;
    std::vector<std::unique_ptr<FakeBoardBackend>> m_retired;
    std::shared_ptr<KdsNotifier> m_notifier;
    std::shared_ptr<SoundPlayer> m_silence;
    bool m_attached = false;
};
