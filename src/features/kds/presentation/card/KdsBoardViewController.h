#pragma once

#include "core/providers/AppContainer.h"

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
    // The board state, the settings or the language changed; each is also
    // called once after binding.
    virtual void onBoardChanged() {}
    virtual void onSettingsChanged() {}
    virtual void onTextsChanged() {}

private:
    void bind(AppContainer *container);
    void bindNotifier();

    QPointer<AppContainer> m_container;
    std::shared_ptr<KdsNotifier> m_notifier;
    // The board's sounds live as long as a view shows the board.
    std::shared_ptr<KdsSoundAlerts> m_alerts;
    std::shared_ptr<KdsBoardSettingsNotifier> m_settings;
    QMetaObject::Connection m_notifierConnection;
};
