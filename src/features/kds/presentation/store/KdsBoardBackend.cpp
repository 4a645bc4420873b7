/*
 * Carries the board store's kitchen calls to KdsRepository. Each method hands its arguments over
 * unchanged and returns the repository's own future, so results and failures reach the caller as
 * the repository gives them. Nothing is kept, retried or checked in between, and an exception
 * thrown before a future exists passes straight through.
 */
#include "features/kds/presentation/store/KdsBoardBackend.h"

#include "features/kds/data/KdsRepository.h"

// abort goes on by reference, so no copy of the caller's object is made here.
QFuture<KdsFeedDto> KdsRepositoryBackend::listActiveOrders(const QStringList &groupIds, const ApiAbort &abort)
{
    return m_repository.listActiveOrders(groupIds, abort);
}

// An absent quantity or employeeId stays absent on the way: no default is filled in here.
QFuture<KdsItemStatusResultDto> KdsRepositoryBackend::updateItemStatus(const QString &orderId, const QString &itemId,
                                                                       KitchenItemStatus status,
                                                                       std::optional<int> quantity,
                                                                       const std::optional<QString> &employeeId)
{
    return m_repository.updateItemStatus(orderId, itemId, status, quantity, employeeId);
}

QFuture<BulkStatusResultDto> KdsRepositoryBackend::bulkUpdateStatus(const QStringList &groupIds,
                                                                    const QStringList &orderIds,
                                                                    const QString &targetStatus)
{
    return m_repository.bulkUpdateStatus(groupIds, orderIds, targetStatus);
}

QFuture<KdsOrderDto> KdsRepositoryBackend::bumpOrder(const QString &orderId, const QStringList &groupIds)
{
    return m_repository.bumpOrder(orderId, groupIds);
}

QFuture<void> KdsRepositoryBackend::serveOrder(const QString &orderId)
{
    return m_repository.serveOrder(orderId);
}

QFuture<KdsOrderDto> KdsRepositoryBackend::recallOrder(const QString &orderId, const QStringList &groupIds,
                                                       const QString &targetStatus)
{
    return m_repository.recallOrder(orderId, groupIds, targetStatus);
}

QFuture<void> KdsRepositoryBackend::acknowledgeStop(const QString &orderId)
{
    return m_repository.acknowledgeStop(orderId);
}

// The inner optional is passed on too, so a finished future may still hold no time.
QFuture<std::optional<QDateTime>> KdsRepositoryBackend::acknowledgeCancellation(
    const QString &cancellationId, const std::optional<QString> &employeeId)
{
    return m_repository.acknowledgeCancellation(cancellationId, employeeId);
}
