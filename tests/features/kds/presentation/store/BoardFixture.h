/*
 * Runs a real KdsNotifier against a backend that the test answers by hand. An action on the
 * notifier lands in FakeBoardBackend, which records the call, appends an open completer and
 * returns its future; the test then completes or fails that completer and lets the event loop
 * carry the result back into the state. The BoardData builders supply the answers with fixed
 * times, so two feeds built alike compare equal. BoardFixture ties these together: start() must
 * come first, since it builds the notifier and gives it the feed that the later steps act on.
 */
#pragma once

#include "core/async/Futures.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/data/KdsApiFailure.h"
#include "features/kds/presentation/store/KdsBoardBackend.h"
#include "features/kds/presentation/store/KdsNotifier.h"

#include "FakeScheduler.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

// The kitchen endpoints answered by hand: every call is recorded and waits
// until the test completes it, so answers can arrive in any order.
class FakeBoardBackend final : public KdsBoardBackend {
public:
    // Arguments are flattened to text so that a test can compare a whole call with one string
    // list; a list argument becomes one comma-joined entry, so the groups hot and cold read
    // "hot,cold".
    struct Call {
        QString name;
        QStringList args;
    };
    // Calls of all kinds share this list in the order they were sent, while the completers below
    // are kept by answer type. An index into calls is therefore no index into the answer lists.
    QList<Call> calls;
    QList<Completer<KdsFeedDto>> feeds;
    // Appended together with feeds, so the same index in both lists belongs to the same request.
    QList<ApiAbort> feedAborts;                     // one per feed request
    QList<Completer<KdsItemStatusResultDto>> itemAnswers;
    QList<Completer<BulkStatusResultDto>> bulkAnswers;
    QList<Completer<KdsOrderDto>> orderAnswers;     // bump and recall
    QList<Completer<void>> voidAnswers;             // serve and stop acknowledgement
    QList<Completer<std::optional<QDateTime>>> ackAnswers;

    QStringList callNames() const
    {
        QStringList names;
        for (const Call &c : calls)
            names << c.name;
        return names;
    }
    // Counts exact name matches over the whole life of the fixture, including the calls made by
    // start().
    int count(const QString &name) const { return int(callNames().count(name)); }

    QFuture<KdsFeedDto> listActiveOrders(const QStringList &groupIds, const ApiAbort &abort) override
    {
        calls.append({QStringLiteral("listActiveOrders"), {groupIds.join(QLatin1Char(','))}});
        feedAborts.append(abort);
        // The completer stays in the list after its future is handed out, which is what lets the
        // test answer it later, and out of order if it likes.
        return feeds.emplace_back().future();
    }
    QFuture<KdsItemStatusResultDto> updateItemStatus(const QString &orderId, const QString &itemId,
                                                     KitchenItemStatus status, std::optional<int> quantity,
                                                     const std::optional<QString> &employeeId) override
    {
        // A missing quantity or employee is recorded as "-", so it can't be mistaken for a passed
        // value. Moving line a of o1 to cooking with quantity 1 as cook-1 gives o1, a, COOKING, 1,
        // cook-1.
        calls.append({QStringLiteral("updateItemStatus"),
                      {orderId, itemId, wire(status), quantity ? QString::number(*quantity) : QStringLiteral("-"),
                       employeeId.value_or(QStringLiteral("-"))}});
        return itemAnswers.emplace_back().future();
    }
    QFuture<BulkStatusResultDto> bulkUpdateStatus(const QStringList &groupIds, const QStringList &orderIds,
                                                  const QString &targetStatus) override
    {
        calls.append({QStringLiteral("bulkUpdateStatus"),
                      {groupIds.join(QLatin1Char(',')), orderIds.join(QLatin1Char(',')), targetStatus}});
        return bulkAnswers.emplace_back().future();
    }
    QFuture<KdsOrderDto> bumpOrder(const QString &orderId, const QStringList &groupIds) override
    {
        calls.append({QStringLiteral("bumpOrder"), {orderId, groupIds.join(QLatin1Char(','))}});
        return orderAnswers.emplace_back().future();
    }
    QFuture<void> serveOrder(const QString &orderId) override
    {
        calls.append({QStringLiteral("serveOrder"), {orderId}});
        return voidAnswers.emplace_back().future();
    }
    QFuture<KdsOrderDto> recallOrder(const QString &orderId, const QStringList &groupIds,
                                     const QString &targetStatus) override
    {
        calls.append({QStringLiteral("recallOrder"), {orderId, groupIds.join(QLatin1Char(',')), targetStatus}});
        return orderAnswers.emplace_back().future();
    }
    QFuture<void> acknowledgeStop(const QString &orderId) override
    {
        calls.append({QStringLiteral("acknowledgeStop"), {orderId}});
        return voidAnswers.emplace_back().future();
    }
    QFuture<std::optional<QDateTime>> acknowledgeCancellation(const QString &cancellationId,
                                                             const std::optional<QString> &employeeId) override
    {
        calls.append({QStringLiteral("acknowledgeCancellation"),
                      {cancellationId, employeeId.value_or(QStringLiteral("-"))}});
        return ackAnswers.emplace_back().future();
    }
};

namespace BoardData {

// By default a pending line routed to this station, in a group the fixture has saved. Names derive
// from the id: "a" gives product "p-a" named "Dish a", so a test can tell a locally kept line from
// one the server renamed.
inline KdsOrderItemDto line(const QString &id, const QString &status = QStringLiteral("PENDING"),
                            const QString &routing = QStringLiteral("mine"),
                            const QStringList &groups = {QStringLiteral("hot")})
{
    KdsOrderItemDto item;
    item.id = id;
    item.productId = QStringLiteral("p-") + id;
    item.productName = QStringLiteral("Dish ") + id;
    item.quantity = 1;
    item.orderedQuantity = 1;
    item.itemStatus = status;
    item.amount = 1;
    item.routing = routing;
    item.kdsGroupIds = groups;
    return item;
}

// Live unless acknowledged is set; the acknowledgement is then dated one minute after the
// creation.
inline KdsCancellationDto cancellation(const QString &id, bool acknowledged = false)
{
    KdsCancellationDto c;
    c.id = id;
    c.productName = QStringLiteral("Dish");
    c.amount = 1;
    c.createdAt = QDateTime(QDate(2026, 3, 14), QTime(11, 0));
    if (acknowledged)
        c.acknowledgedAt = QDateTime(QDate(2026, 3, 14), QTime(11, 1));
    return c;
}

// The minute sets both the number and the times: 2 gives order number 102, created and fired at
// 11:02. It has to stay within 0 to 59 for the time to be valid.
inline KdsOrderDto order(const QString &id, const QString &status, QList<KdsOrderItemDto> items,
                         int firedMinute = 0)
{
    KdsOrderDto o;
    o.id = id;
    o.orderNumber = QString::number(100 + firedMinute);
    o.status = status;
    o.createdAt = QDateTime(QDate(2026, 3, 14), QTime(11, firedMinute));
    o.firedAt = o.createdAt;
    o.items = std::move(items);
    return o;
}

inline KdsFeedDto feed(QList<KdsOrderDto> orders)
{
    KdsFeedDto f;
    // Later than any minute order() can give, so no ticket is fired after the server's own clock.
    f.serverTime = QDateTime(QDate(2026, 3, 14), QTime(12, 0, 5));
    f.orders = std::move(orders);
    return f;
}

} // namespace BoardData

// A board store over the fake backend, fake time and a temporary store with
// two stations and a signed-in cook.
struct BoardFixture {
    // Members are destroyed in reverse order, so the notifier goes before the backend, scheduler
    // and settings it was given, and the directory outlives the store whose file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath("p.json"));
    ConnectionConfig config{*store};
    SessionStorage session{*store};
    FakeScheduler scheduler;
    FakeBoardBackend api;
    std::unique_ptr<KdsNotifier> notifier;

    BoardFixture()
    {
        (void)config.save(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
        (void)config.saveGroups({QStringLiteral("hot"), QStringLiteral("cold")});
        (void)session.markLoggedIn(QStringLiteral("cook-1"), QStringLiteral("Aziz"), QStringLiteral("cook"));
        // Made last, when the two stations and the cook are already stored; tests find them again
        // in the sent calls as "hot,cold" and "cook-1".
        notifier = std::make_unique<KdsNotifier>(api, config, session, scheduler);
    }

    // Builds the store and answers its first refresh with this feed.
    void start(const KdsFeedDto &first)
    {
        // The first feed request has to be recorded before it can be answered, hence the advance
        // by zero between building and answering.
        notifier->build(nullptr);
        scheduler.advance(0);
        answerFeed(first);
    }

    // Answers the oldest open feed request, then lets the store take it in.
    void answerFeed(const KdsFeedDto &f, int index = -1)
    {
        // Without an index the request recorded last is answered; an index picks an earlier one.
        // Either way a request must already be there.
        auto &c = index < 0 ? api.feeds.last() : api.feeds[index];
        c.complete(f);
        settle();
    }
    // Picks its request as answerFeed() does, but ends it with an API failure that carries just
    // the message.
    void failFeed(const QString &message, int index = -1)
    {
        auto &c = index < 0 ? api.feeds.last() : api.feeds[index];
        c.fail(KdsApiFailure(message));
        settle();
    }
    // Continuations run on the event loop.
    static void settle()
    {
        // One continuation may queue the next, so a single pass might stop halfway through a
        // chain; ten passes give the follow-up steps their turn.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    const KdsState &state() const { return notifier->state(); }
    const OrderEntity *order(const QString &id) const { return state().findOrder(id); }
    // Both the ticket and the line must be on the board, as neither pointer is checked. Test with
    // order() first when the ticket may have left.
    KitchenItemStatus lineStatus(const QString &orderId, const QString &lineId) const
    {
        return order(orderId)->findItem(lineId)->status;
    }
};
