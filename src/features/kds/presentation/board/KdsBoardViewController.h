#pragma once

#include "core/providers/AppContainer.h"
#include "core/providers/HolderLink.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

#include <memory>

class KdsBoardSettingsNotifier;
class KdsNotifier;
class KdsBoardSettings;
class KdsSoundAlerts;
struct KdsState;

// Shared life of the board's view controllers: the container they work on
// (the engine's, or one given by a test), the board store and the board
// settings read from it, and a hook for each kind of change. The store is
// looked up again when the container rebuilds it (a new server).
class KdsBoardViewController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit KdsBoardViewController(QObject *parent = nullptr);
    ~KdsBoardViewController() override;

    // For tests: work on this container now.
    void attach(AppContainer *container);
    AppContainer *container() const { return m_container; }

    void classBegin() override {}
    void componentComplete() override;

    // Absent while the container has no board (no server stored yet).
    KdsNotifier *notifier() const { return m_notifier.get(); }
    const KdsState *state() const;
    const KdsBoardSettings &settings() const;

protected:
    // The container built a new board store (a server stored or changed) or
    // dropped it: views read from the old one are read again. Called before
    // the onBoardChanged() of the new store.
    virtual void onStoreChanged() {}
    // The board state, the settings or the language changed; each is also
    // called once after binding.
    virtual void onBoardChanged() {}
    virtual void onSettingsChanged() {}
    virtual void onTextsChanged() {}

private:
    void bind(AppContainer *container);
    void bindNotifier();

    QPointer<AppContainer> m_container;
    HolderLink<KdsNotifier> m_notifier;
    // The board's sounds live as long as a view shows the board.
    HolderLink<KdsSoundAlerts> m_alerts;
    std::shared_ptr<KdsBoardSettingsNotifier> m_settings;
};
