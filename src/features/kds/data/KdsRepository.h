#pragma once

#include "core/network/ApiAbort.h"
#include "core/providers/AppContainer.h"
#include "features/kds/data/KdsApiFailure.h"
#include "features/kds/data/KdsDtos.h"
#include "features/kds/domain/entities/KdsEnums.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;
class Scheduler;

// The kitchen endpoints. Only status 200 counts as success; every other answer
// and every failed exchange becomes a KdsApiFailure, while a malformed 200
// answer fails with its KdsTypeError unchanged. Holds nothing but its client.
class KdsRepository {
public:
    KdsRepository(ApiClient &client, Scheduler &clock) : m_client(client), m_clock(clock) {}

    // abort gives the request up when its answer is no longer wanted.
    QFuture<KdsFeedDto> listActiveOrders(const QStringList &groupIds, const ApiAbort &abort = {});
    QFuture<QList<QJsonObject>> listGroups();
    QFuture<KdsItemStatusResultDto> updateItemStatus(const QString &orderId, const QString &itemId,
                                                     KitchenItemStatus status, std::optional<int> quantity,
                                                     const std::optional<QString> &employeeId);
    QFuture<BulkStatusResultDto> bulkUpdateStatus(const QStringList &groupIds, const QStringList &orderIds,
                                                  const QString &targetStatus);
    QFuture<KdsOrderDto> bumpOrder(const QString &orderId, const QStringList &groupIds);
    QFuture<void> serveOrder(const QString &orderId);
    QFuture<KdsOrderDto> recallOrder(const QString &orderId, const QStringList &groupIds,
                                     const QString &targetStatus);
    QFuture<void> acknowledgeStop(const QString &orderId);
    // The server's acknowledgement time, when it sent a readable one.
    QFuture<std::optional<QDateTime>> acknowledgeCancellation(const QString &cancellationId,
                                                             const std::optional<QString> &employeeId);
    // Unlike the others, a failed exchange reaches the caller as its ApiError.
    QFuture<KdsProductDto> fetchProduct(const QString &productId);

    static inline const QString kOrdersFailed = QStringLiteral("Buyurtmalarni olishda xatolik");
    static inline const QString kGroupsFailed = QStringLiteral("Guruhlarni olishda xatolik");
    static inline const QString kItemStatusFailed = QStringLiteral("Item statusi yangilanmadi");
    static inline const QString kBulkFailed = QStringLiteral("Bulk yangilash muvaffaqiyatsiz");
    static inline const QString kBumpFailed = QStringLiteral("Bump muvaffaqiyatsiz");
    static inline const QString kServeFailed = QStringLiteral("Berildi deb belgilash muvaffaqiyatsiz");
    static inline const QString kRecallFailed = QStringLiteral("Recall muvaffaqiyatsiz");
    static inline const QString kAckFailed = QStringLiteral("Bekor qilishni tasdiqlash muvaffaqiyatsiz");
    static inline const QString kProductFailed = QStringLiteral("Taom ma'lumotini olib bo'lmadi");
    static inline const QString kNetworkError = QStringLiteral("Tarmoq xatoligi");

private:
    ApiClient &m_client;
    Scheduler &m_clock;
};

extern const Provider<KdsRepository> kdsRepositoryProvider;
