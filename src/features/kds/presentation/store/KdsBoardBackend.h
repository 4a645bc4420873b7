/*
 * Puts an abstract class between the board store and the kitchen endpoints, with one forwarding
 * implementation. Every call returns a QFuture, so the caller starts a request and takes the
 * result or the failure from the future later. Calls come in through KdsBoardBackend, and
 * KdsRepositoryBackend passes them to the repository it was built with; neither holds any state of
 * the board.
 */
#pragma once

#include "features/kds/data/KdsDtos.h"
#include "features/kds/domain/entities/KdsEnums.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// Named only by reference below, so a declaration is enough and users of this header needn't pull
// in the repository.
class ApiAbort;
class KdsRepository;

// The kitchen endpoints the board store calls. Production forwards to
// KdsRepository; store tests answer each call by hand to set up races.
class KdsBoardBackend {
public:
    // Lets an implementation be deleted through a pointer to this class.
    virtual ~KdsBoardBackend() = default;

    // abort gives the request up: at sign-out, or when the server or stations change.
    virtual QFuture<KdsFeedDto> listActiveOrders(const QStringList &groupIds, const ApiAbort &abort) = 0;
    // quantity and employeeId may be left out; std::nullopt is distinct from 0 or an empty id.
    virtual QFuture<KdsItemStatusResultDto> updateItemStatus(const QString &orderId, const QString &itemId,
                                                             KitchenItemStatus status, std::optional<int> quantity,
                                                             const std::optional<QString> &employeeId) = 0;
    // The target is a string here, while updateItemStatus takes the enum, so the compiler can't
    // catch a wrong status.
    virtual QFuture<BulkStatusResultDto> bulkUpdateStatus(const QStringList &groupIds, const QStringList &orderIds,
                                                          const QString &targetStatus) = 0;
    virtual QFuture<KdsOrderDto> bumpOrder(const QString &orderId, const QStringList &groupIds) = 0;
    // Carries no value: finishing without an exception is the only sign of success.
    virtual QFuture<void> serveOrder(const QString &orderId) = 0;
    virtual QFuture<KdsOrderDto> recallOrder(const QString &orderId, const QStringList &groupIds,
                                             const QString &targetStatus) = 0;
    virtual QFuture<void> acknowledgeStop(const QString &orderId) = 0;
    // A success may come without a time, so the optional must be tested before use.
    virtual QFuture<std::optional<QDateTime>> acknowledgeCancellation(const QString &cancellationId,
                                                                     const std::optional<QString> &employeeId) = 0;
};

class KdsRepositoryBackend final : public KdsBoardBackend {
public:
    explicit KdsRepositoryBackend(KdsRepository &repository) : m_repository(repository) {}

    QFuture<KdsFeedDto> listActiveOrders(const QStringList &groupIds, const ApiAbort &abort) override;
    QFuture<KdsItemStatusResultDto> updateItemStatus(const QString &orderId, const QString &itemId,
                                                     KitchenItemStatus status, std::optional<int> quantity,
                                                     const std::optional<QString> &employeeId) override;
    QFuture<BulkStatusResultDto> bulkUpdateStatus(const QStringList &groupIds, const QStringList &orderIds,
                                                  const QString &targetStatus) override;
    QFuture<KdsOrderDto> bumpOrder(const QString &orderId, const QStringList &groupIds) override;
    QFuture<void> serveOrder(const QString &orderId) override;
    QFuture<KdsOrderDto> recallOrder(const QString &orderId, const QStringList &groupIds,
                                     const QString &targetStatus) override;
    QFuture<void> acknowledgeStop(const QString &orderId) override;
    QFuture<std::optional<QDateTime>> acknowledgeCancellation(const QString &cancellationId,
                                                             const std::optional<QString> &employeeId) override;

private:
    // Not owned: the repository must outlive this object.
    KdsRepository &m_repository;
};
