/*
 * Keeps the recent bumps and steps them back on request. The board's orderBumped signal feeds
 * add(); recall() looks an entry up, sends the ticket's earlier status through the board and
 * removes the entry once the answer is true. The changed signal tells views to read the records
 * and what may be recalled again, so it follows a change of the list, of the settings or of the
 * recalls under way.
 */
#include "features/kds/presentation/store/KdsBumpHistory.h"

#include "core/async/Futures.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/preferences/KdsBoardSettings.h"

KdsBumpHistory::KdsBumpHistory(KdsNotifier &board, std::shared_ptr<KdsBoardSettingsNotifier> settings,
                               QObject *parent)
    : QObject(parent), m_board(&board), m_settings(std::move(settings))
{
    connect(&board, &KdsNotifier::orderBumped, this, &KdsBumpHistory::add);
    if (m_settings)
        connect(m_settings.get(), &KdsBoardSettingsNotifier::settingsChanged, this, &KdsBumpHistory::changed);
}

// The pointer leads into m_records, so it holds only until the list next changes.
const KdsBumpRecord *KdsBumpHistory::find(const QString &orderId) const
{
    for (const KdsBumpRecord &record : m_records)
        if (record.orderId == orderId)
            return &record;
    return nullptr;
}

bool KdsBumpHistory::canRecall(const KdsBumpRecord &record) const
{
    // Without a settings object the default settings decide.
    const KdsBoardSettings &settings = m_settings ? m_settings->settings() : KdsBoardSettings::defaults();
    return settings.canRevertFrom(record.recallFrom());
}

void KdsBumpHistory::add(const KdsBumpRecord &record)
{
    // An older entry of the same ticket goes first, which keeps one entry per ticket and puts the
    // new one in front.
    m_records.removeIf([&](const KdsBumpRecord &r) { return r.orderId == record.orderId; });
    m_records.prepend(record);
    // The newest is in front, so cutting the end drops the oldest: a 21st ticket pushes out the
    // first.
    if (m_records.size() > kCapacity)
        m_records.resize(kCapacity);
    Q_EMIT changed();
    Q_EMIT recorded(record);
}

QFuture<bool> KdsBumpHistory::recall(const QString &orderId, bool undo)
{
    const KdsBumpRecord *record = find(orderId);
    if (!record || !m_board || !canRecall(*record) || m_recalling.contains(orderId))
        return readyFuture(false);
    // A copy, since a bump arriving before the answer may move or drop the entry that record
    // points to.
    const KdsBumpRecord target = *record;
    // Until the answer removes this mark, another recall of the ticket returns false at once.
    m_recalling.insert(orderId);
    Q_EMIT changed();
    Completer<bool> done;
    // The store answers on this thread; the guard drops an answer that
    // outlived this list (a new server).
    (void)m_board->recallOrder(orderId, target.before)
        .then(QtFuture::Launch::Sync, [guard = QPointer<KdsBumpHistory>(this), this, target, undo, done](
                                          QFuture<bool> answer) mutable {
            if (!guard) {
                done.complete(false);
                return;
            }
            m_recalling.remove(target.orderId);
            const bool taken = answer.result();
            // A later bump of the same ticket is a new entry: keep it.
            if (taken)
                m_records.removeIf([&](const KdsBumpRecord &r) { return r == target; });
            // The mark and the entry are settled before anyone is told, so listeners read the
            // final list.
            Q_EMIT changed();
            if (taken)
                Q_EMIT recalled(target, undo);
            done.complete(taken);
        });
    return done.future();
}

const Provider<KdsBumpHistory> kdsBumpHistoryProvider("kdsBumpHistoryProvider", [](ProviderRef &ref) {
    auto board = ref.watch(kdsNotifierProvider);
    auto settings = ref.read(kdsBoardSettingsProvider);
    return laterDeletedHolder(new KdsBumpHistory(*board, settings), {board});
});
