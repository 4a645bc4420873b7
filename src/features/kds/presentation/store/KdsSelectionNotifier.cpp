/*
 * Every action builds a complete new selection and hands it to one publish step, which stores it
 * and signals only when it differs from the current one.
 */
#include "features/kds/presentation/store/KdsSelectionNotifier.h"

void KdsSelectionNotifier::publish(KdsSelectionState next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

void KdsSelectionNotifier::enter(const QString &orderId)
{
    publish({true, {orderId}});
}

void KdsSelectionNotifier::toggle(const QString &orderId)
{
    QStringList ids = m_state.selectedIds;
    // removeOne reports whether the id was there: toggling A in [A, B] leaves [B], and toggling it
    // again gives [B, A].
    if (!ids.removeOne(orderId))
        ids.append(orderId);
    publish(m_state.copyWith(ids));
}

void KdsSelectionNotifier::selectAll(const QStringList &orderIds)
{
    QStringList ids;
    for (const QString &id : orderIds)
        if (!ids.contains(id))
            ids.append(id);
    publish(m_state.copyWith(ids));
}

void KdsSelectionNotifier::exit()
{
    publish({});
}

const Provider<KdsSelectionNotifier> kdsSelectionProvider("kdsSelectionProvider", [](ProviderRef &) {
    return makeHolder<KdsSelectionNotifier>();
});
