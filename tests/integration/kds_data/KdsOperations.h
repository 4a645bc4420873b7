/*
 * Turns an operation name into a repository call with sample arguments and into the failure text
 * expected from it, so a test row need carry only a string. The names are compared one by one and
 * unmatched ones fall through silently: callKdsOperation() then fetches a product and
 * kdsFixedMessage() gives the acknowledgement text. A new operation therefore has to be added to
 * the name list and to both of these functions, and to kdsExpectsRecord() if an empty 200 is a
 * failure for it.
 */
#pragma once

#include "features/kds/data/KdsRepository.h"

#include <QFuture>
#include <QStringList>

// Every kitchen operation by name, so one table can run them all.
inline QStringList kdsOperationNames()
{
    return {"listActiveOrders", "listGroups", "updateItemStatus", "bulkUpdateStatus", "bumpOrder",
            "serveOrder", "recallOrder", "acknowledgeStop", "acknowledgeCancellation", "fetchProduct"};
}

// Converting to QFuture<void> drops the result type but shares the same state, so completion and a
// stored exception stay visible to the caller.
inline QFuture<void> callKdsOperation(KdsRepository &repo, const QString &op, const QString &orderId = "o-1",
                                      const QString &itemId = "i-1")
{
    if (op == "listActiveOrders")
        return QFuture<void>(repo.listActiveOrders({"hot"}));
    if (op == "listGroups")
        return QFuture<void>(repo.listGroups());
    if (op == "updateItemStatus")
        return QFuture<void>(repo.updateItemStatus(orderId, itemId, KitchenItemStatus::cooking, std::nullopt, std::nullopt));
    if (op == "bulkUpdateStatus")
        return QFuture<void>(repo.bulkUpdateStatus({"hot"}, {orderId}, "READY"));
    if (op == "bumpOrder")
        return QFuture<void>(repo.bumpOrder(orderId, {"hot"}));
    if (op == "serveOrder")
        return QFuture<void>(repo.serveOrder(orderId));
    if (op == "recallOrder")
        return QFuture<void>(repo.recallOrder(orderId, {"hot"}, "preparing"));
    if (op == "acknowledgeStop")
        return QFuture<void>(repo.acknowledgeStop(orderId));
    if (op == "acknowledgeCancellation")
        return QFuture<void>(repo.acknowledgeCancellation(itemId, std::nullopt));
    return QFuture<void>(repo.fetchProduct(itemId));
}

inline QString kdsFixedMessage(const QString &op)
{
    if (op == "listActiveOrders") return KdsRepository::kOrdersFailed;
    if (op == "listGroups") return KdsRepository::kGroupsFailed;
    if (op == "updateItemStatus") return KdsRepository::kItemStatusFailed;
    if (op == "bulkUpdateStatus") return KdsRepository::kBulkFailed;
    if (op == "bumpOrder") return KdsRepository::kBumpFailed;
    if (op == "serveOrder") return KdsRepository::kServeFailed;
    if (op == "recallOrder") return KdsRepository::kRecallFailed;
    if (op == "fetchProduct") return KdsRepository::kProductFailed;
    // Reached by acknowledgeStop and acknowledgeCancellation, which share one text.
    return KdsRepository::kAckFailed;
}

// Operations whose 200 answer must carry a record.
inline bool kdsExpectsRecord(const QString &op)
{
    return op == "listActiveOrders" || op == "updateItemStatus" || op == "bulkUpdateStatus" || op == "bumpOrder"
        || op == "recallOrder" || op == "fetchProduct";
}
