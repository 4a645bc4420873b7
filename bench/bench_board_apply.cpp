// Applying one orders feed to the board: decode the JSON text, read the wire
// records, map them to entities, publish the state, and bring the ticket model
// and every ticket's line model up to date. A changed feed moves some lines
// on and swaps a ticket; an unchanged one must cost only the comparison.
#include "core/async/Scheduler.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/data/KdsDtos.h"
#include "features/kds/data/KdsMapper.h"
#include "features/kds/domain/rules/KdsBoardViews.h"
#include "features/kds/presentation/store/KdsBoardBackend.h"
#include "features/kds/presentation/store/KdsBoardModels.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/preferences/KdsBoardSettings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// A feed holds 300 × 12 = 3,600 lines. Ticket numbers in a plain feed run from 0 to 299, which
// leaves kTickets itself free as the number of the ticket swapped in.
constexpr int kTickets = 300;
constexpr int kLinesPerTicket = 12;

// Never called: the benchmark feeds the store directly.
class NoBackend final : public KdsBoardBackend {
    // Takes the future of a temporary completer that is gone by the end of the statement and was
    // given no value, so each override meets its return type without making up a reply.
    template <typename T>
    static QFuture<T> none() { return Completer<T>().future(); }
public:
    QFuture<KdsFeedDto> listActiveOrders(const QStringList &, const ApiAbort &) override { return none<KdsFeedDto>(); }
    QFuture<KdsItemStatusResultDto> updateItemStatus(const QString &, const QString &, KitchenItemStatus,
                                                     std::optional<int>, const std::optional<QString> &) override
    {
        return none<KdsItemStatusResultDto>();
    }
    QFuture<BulkStatusResultDto> bulkUpdateStatus(const QStringList &, const QStringList &, const QString &) override
    {
        return none<BulkStatusResultDto>();
    }
    QFuture<KdsOrderDto> bumpOrder(const QString &, const QStringList &) override { return none<KdsOrderDto>(); }
    QFuture<void> serveOrder(const QString &) override { return none<void>(); }
    QFuture<KdsOrderDto> recallOrder(const QString &, const QStringList &, const QString &) override
    {
        return none<KdsOrderDto>();
    }
    QFuture<void> acknowledgeStop(const QString &) override { return none<void>(); }
    QFuture<std::optional<QDateTime>> acknowledgeCancellation(const QString &, const std::optional<QString> &) override
    {
        return none<std::optional<QDateTime>>();
    }
};

// variant 0 and 1 differ in every 7th line's status and in one ticket.
QByteArray feedText(int variant)
{
    static const char *statuses[] = {"PENDING", "COOKING", "READY"};
    static const char *types[] = {"DINE_IN", "TAKEAWAY", "DELIVERY"};
    // A local time, so the ISO strings made from it carry no UTC offset.
    const QDateTime base(QDate(2026, 3, 14), QTime(11, 0));
    QJsonArray orders;
    for (int t = 0; t < kTickets; ++t) {
        // Variant 1 puts ticket 300 in the first slot instead of ticket 0. One order id goes and a
        // new one comes, while the count stays at 300.
        const int ticket = (t == 0 && variant == 1) ? kTickets : t;
        QJsonArray items;
        for (int l = 0; l < kLinesPerTicket; ++l) {
            const int s = (l + ticket + ((variant == 1 && (l * kTickets + t) % 7 == 0) ? 1 : 0)) % 3;
            items.append(QJsonObject{
                {"id", QStringLiteral("t%1-l%2").arg(ticket).arg(l)},
                {"productId", QStringLiteral("p-%1").arg(l)},
                {"productName", QStringLiteral("Dish number %1").arg(l)},
                {"variantName", l % 4 == 0 ? QStringLiteral("Large") : QString()},
                {"quantity", 1 + l % 3},
                {"orderedQuantity", 1 + l % 3},
                {"itemStatus", statuses[s]},
                {"unit", l % 5 == 0 ? "kg" : "pcs"},
                {"amount", l % 5 == 0 ? 0.35 : double(1 + l % 3)},
                {"firedAt", base.addSecs(ticket * 10 + l).toString(Qt::ISODate)},
                {"routing", l % 6 == 5 ? "other" : "mine"},
                {"kdsGroupIds", QJsonArray{l % 6 == 5 ? "bar" : "hot"}},
                {"modifiers", QJsonArray{QJsonObject{{"optionName", "Extra sauce"}}}},
            });
        }
        orders.append(QJsonObject{
            {"id", QStringLiteral("order-%1").arg(ticket)},
            {"orderNumber", QString::number(1000 + ticket)},
            {"orderType", types[ticket % 3]},
            {"source", "OWN"},
            {"status", ticket % 2 ? "IN_PROGRESS" : "NEW"},
            {"tableNumber", ticket % 40},
            {"waiterName", "Dilnoza"},
            {"guestCount", 2 + ticket % 4},
            {"createdAt", base.addSecs(ticket * 10).toString(Qt::ISODate)},
            {"firedAt", base.addSecs(ticket * 10).toString(Qt::ISODate)},
            {"version", 3},
            {"items", items},
        });
    }
    // The server time is an hour after the base. The latest line, the last one of ticket 300, is
    // fired 3,011 seconds after it, so no ticket lies in the feed's future.
    const QJsonObject feed{{"serverTime", base.addSecs(3600).toString(Qt::ISODate)},
                           {"targets", QJsonObject{{"dineIn", 20}, {"takeaway", 15}, {"delivery", 30}}},
                           {"orders", orders}};
    return QJsonDocument(feed).toJson(QJsonDocument::Compact);
}

// The member order matters: each member is built from those above it, and destruction runs the
// other way. The models go before the notifier and settings they were given, and the directory is
// removed last, after the store that was opened in it.
struct Board {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath("p.json"));
    ConnectionConfig config{*store};
    SessionStorage session{*store};
    NoBackend api;
    KdsNotifier notifier{api, config, session, SystemScheduler::instance()};
    KdsBoardSettingsNotifier settings{*store};
    // The lambda reads the notifier's state and the settings each time it is called, so both must
    // be declared above it.
    KdsFilteredOrders filtered{[this] { return kdsFilterOrders(notifier.state().orders, settings.settings()); }};
    std::unique_ptr<KdsTicketListModel> tickets;
    std::vector<std::unique_ptr<KdsLineListModel>> lines;

    Board()
    {
        // Both objects live on one thread, so the recompute runs directly inside the signal's emit
        // and needs no event loop. Having filtered as the context object ends the connection when
        // it is destroyed.
        QObject::connect(&notifier, &KdsNotifier::stateChanged, &filtered, [this] { filtered.recompute(); });
        tickets = std::make_unique<KdsTicketListModel>(filtered);
        // One model more than a feed has tickets, for order-0 to order-300, so the swapped ticket
        // has its model too. In either variant one model's order is absent from the feed.
        for (int t = 0; t <= kTickets; ++t) {
            auto model = std::make_unique<KdsLineListModel>(notifier, settings);
            model->setOrderId(QStringLiteral("order-%1").arg(t));
            lines.push_back(std::move(model));
        }
    }

    // The whole path from text to models, as one timed step. The clock is read on each call, so
    // even the same text is mapped with a new time.
    void apply(const QByteArray &text)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        const KdsFeedDto dto = KdsFeedDto::fromJson(doc.object());
        notifier.applyFeed(KdsMapper::feedFromDto(dto, QDateTime::currentDateTime()));
    }
};

void BM_ApplyUnchangedFeed(benchmark::State &state)
{
    Board board;
    const QByteArray text = feedText(0);
    // The first feed fills an empty board, which costs more than a repeat, so it is applied before
    // the timing starts.
    board.apply(text);
    for (auto _ : state)
        board.apply(text);
    // Guards the figure: a board that had dropped the tickets would look fast, so a wrong row
    // count turns the result into an error.
    if (board.tickets->rowCount() != kTickets)
        state.SkipWithError("the ticket model does not hold the feed");
}

void BM_ApplyChangedFeed(benchmark::State &state)
{
    Board board;
    const QByteArray texts[] = {feedText(0), feedText(1)};
    board.apply(texts[0]);
    // The board already holds texts[0], so the loop starts with texts[1] and then alternates 1, 0,
    // 1, 0. Each pass therefore brings a real change, and the figure averages both directions.
    int next = 1;
    for (auto _ : state) {
        board.apply(texts[next]);
        next ^= 1;
    }
}

// The decode-read-map part alone, and each of its steps, to see where the
// time goes.
void BM_DecodeReadMapOnly(benchmark::State &state)
{
    const QByteArray text = feedText(0);
    for (auto _ : state) {
        const KdsFeedDto dto = KdsFeedDto::fromJson(QJsonDocument::fromJson(text).object());
        // The result is otherwise unused, and DoNotOptimize keeps the compiler from dropping the
        // work.
        benchmark::DoNotOptimize(KdsMapper::feedFromDto(dto, QDateTime::currentDateTime()));
    }
}

// Publishing an equal but separately built feed: the store's comparison and
// the models' updates, without the decoding.
void BM_PublishUnchangedOnly(benchmark::State &state)
{
    Board board;
    const KdsFeedDto dto = KdsFeedDto::fromJson(QJsonDocument::fromJson(feedText(0)).object());
    const QDateTime now = QDateTime::currentDateTime();
    // Both feeds are mapped with the same time, so the clock cannot make them differ. Alternating
    // them means the incoming feed is not the very object applied just before.
    const KdsBoardFeed feeds[] = {KdsMapper::feedFromDto(dto, now), KdsMapper::feedFromDto(dto, now)};
    board.notifier.applyFeed(feeds[0]);
    int next = 1;
    for (auto _ : state) {
        board.notifier.applyFeed(feeds[next]);
        next ^= 1;
    }
}

void BM_DecodeOnly(benchmark::State &state)
{
    const QByteArray text = feedText(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
}

void BM_ReadOnly(benchmark::State &state)
{
    // Parsed before the loop, so only the reading of the records is timed.
    const QJsonObject json = QJsonDocument::fromJson(feedText(0)).object();
    for (auto _ : state)
        benchmark::DoNotOptimize(KdsFeedDto::fromJson(json));
}

void BM_MapOnly(benchmark::State &state)
{
    const KdsFeedDto dto = KdsFeedDto::fromJson(QJsonDocument::fromJson(feedText(0)).object());
    for (auto _ : state)
        benchmark::DoNotOptimize(KdsMapper::feedFromDto(dto, QDateTime::currentDateTime()));
}

} // namespace

// The library calls the function again for each of the nine repetitions, so setup belongs outside
// its timed loop. Only the aggregates, such as mean and median, are printed.
BENCHMARK(BM_ApplyUnchangedFeed)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ApplyChangedFeed)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeReadMapOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PublishUnchangedOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // As the display itself runs: the time zone read once, not per conversion.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // No event loop is started here, so the benchmarks depend on updates that happen within the
    // call itself.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
