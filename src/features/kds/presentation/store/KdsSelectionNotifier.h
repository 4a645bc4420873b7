#pragma once

#include "core/providers/AppContainer.h"

#include <QObject>
#include <QStringList>

// Which tickets a cook has picked for a bulk status change.
struct KdsSelectionState {
    bool active = false;
    // Order ids in the order they were picked, each once.
    QStringList selectedIds;

    KdsSelectionState copyWith(const QStringList &ids) const { return {active, ids}; }
    bool contains(const QString &orderId) const { return selectedIds.contains(orderId); }
    bool operator==(const KdsSelectionState &) const = default;
};

class KdsSelectionNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
public:
    using QObject::QObject;

    const KdsSelectionState &state() const { return m_state; }
    bool active() const { return m_state.active; }
    QStringList selectedIds() const { return m_state.selectedIds; }
    int count() const { return int(m_state.selectedIds.size()); }
    Q_INVOKABLE bool contains(const QString &orderId) const { return m_state.contains(orderId); }

    // Picking on, with only this ticket.
    Q_INVOKABLE void enter(const QString &orderId);
    // Picking stays on even when the last ticket is unpicked.
    Q_INVOKABLE void toggle(const QString &orderId);
    Q_INVOKABLE void selectAll(const QStringList &orderIds);
    Q_INVOKABLE void exit();

Q_SIGNALS:
    void stateChanged();

private:
    void publish(KdsSelectionState next);
    KdsSelectionState m_state;
};

// Lives for the whole run.
extern const Provider<KdsSelectionNotifier> kdsSelectionProvider;
