/*
 * Turns the filtered order feed into two lists of numbers for guests, preparing and ready, and
 * picks out a newly ready ticket to highlight and chime for. Three links on one container drive
 * it: a change of the store or of the filtered list leads to rebuild(), while the clock leads to
 * tick(), which only tracks staleness. follow() points the links at the current store and forgets
 * which tickets were already ready, so it has to run before a rebuild for a new store. The PIN
 * check runs beside all this and shares only the container with it.
 */
#include "KdsCustomerBoardController.h"

#include "core/async/Futures.h"
#include "core/async/Scheduler.h"
#include "core/l10n/AppLocalizations.h"
#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/sound/SoundPlayer.h"
#include "features/auth/data/AuthRepository.h"
#include "features/kds/domain/rules/KdsExpoRules.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/kds/presentation/store/KdsState.h"
#include "features/preferences/KdsScreenRole.h"

#include <QQmlEngine>

#include <algorithm>

namespace {

// Guests see a number once the kitchen has it all ready, or the ticket says so.
bool readyForGuests(const OrderEntity &order)
{
    return order.status == OrderStatus::ready || kdsExpoAllReady(order);
}

QVariantMap numberOf(const OrderEntity &order)
{
    return {{QStringLiteral("id"), order.id}, {QStringLiteral("number"), QString::number(order.orderNumber)}};
}

} // namespace

KdsCustomerBoardController::KdsCustomerBoardController(QObject *parent)
    : QObject(parent),
      m_store(this, kdsNotifierProvider,
              [this](KdsNotifier &store) {
                  connect(&store, &KdsNotifier::stateChanged, this, [this] {
                      // The filtered list may hear of this change after us:
                      // bring it up to date first, so a first load is seen whole.
                      if (m_filtered)
                          m_filtered->recompute();
                      rebuild();
                      // The clock is asked at once because a fresh load can end staleness before
                      // the next tick comes.
                      if (m_clock)
                          tick(m_clock->now());
                  });
              }),
      m_filtered(this, filteredOrdersProvider,
                 [this](KdsDerivedBase &filtered) {
                     connect(&filtered, &KdsDerivedBase::changed, this, [this] { rebuild(); });
                 }),
      m_clock(this, kdsClockProvider, [this](KdsClock &clock) {
          connect(&clock, &KdsClock::nowChanged, this, [this](const QDateTime &now) { tick(now); });
      })
{
}

// Defined here because the header only forward-declares TimerHandle, and the unique_ptr member
// needs the complete type to destroy it.
KdsCustomerBoardController::~KdsCustomerBoardController() = default;

void KdsCustomerBoardController::attach(AppContainer *container)
{
    bind(container);
}

void KdsCustomerBoardController::componentComplete()
{
    // A container given earlier through attach() is kept; the engine's own is looked up only when
    // there is none.
    if (!m_container)
        bind(AppContainer::of(qmlEngine(this)));
}

void KdsCustomerBoardController::bind(AppContainer *container)
{
    // Binding the same container twice would connect invalidated twice and queue two follow()
    // calls for each signal.
    if (!container || m_container == container)
        return;
    m_container = container;
    connect(container, &AppContainer::invalidated, this, [this](const QString &) {
        // A rebuilt store is found on the next turn, once the container settled.
        QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
    });
    follow();
}

void KdsCustomerBoardController::follow()
{
    // When the store link reports no change, the ready ranks stay, so an unrelated invalidation
    // neither reorders the ready numbers nor silences the next new one.
    if (!m_store.follow(m_container))
        return;
    // A new board (a new server): its first load is no news.
    AppContainer *from = m_store ? m_container.data() : nullptr;
    m_filtered.follow(from);
    m_clock.follow(from);
    // Both are reset before rebuild(), which would otherwise treat the new store's first load as
    // news and chime for it.
    m_seeded = false;
    m_readySince.clear();
    rebuild();
    if (m_clock)
        tick(m_clock->now());
}

bool KdsCustomerBoardController::loaded() const
{
    return m_store && m_store->state().lastSuccessAt.has_value();
}

QString KdsCustomerBoardController::staleText() const
{
    const std::optional<QDateTime> last = m_store ? m_store->state().lastSuccessAt : std::nullopt;
    return AppLocalizations::tr(QStringLiteral("kds_stale_strip"),
                                {{QStringLiteral("time"),
                                  last ? last->toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--")}});
}

void KdsCustomerBoardController::tick(const QDateTime &now)
{
    // Without a store or a valid time the board counts as not stale.
    const bool stale = m_store && now.isValid() && m_store->state().isStale(now);
    if (stale == m_stale)
        return;
    m_stale = stale;
    Q_EMIT healthChanged();
}

// Works both lists out from scratch; only the ranks in m_readySince carry over. A ticket that goes
// back to preparing loses its rank, so when it is ready again it counts as new, moves to the front
// and chimes again.
void KdsCustomerBoardController::rebuild()
{
    QVariantList preparing;
    QList<const OrderEntity *> ready;
    QHash<QString, quint64> since;
    QString fresh;
    const bool loadedNow = loaded();
    if (m_filtered && loadedNow) {
        for (const OrderEntity &order : m_filtered->value()) {
            // A stopped or cancelled ticket is the kitchen's business, not the guests'.
            if (order.hasStopContent())
                continue;
            if (!readyForGuests(order)) {
                preparing.append(numberOf(order));
                continue;
            }
            ready.append(&order);
            auto known = m_readySince.constFind(order.id);
            if (known != m_readySince.constEnd()) {
                since.insert(order.id, *known);
                continue;
            }
            // The rank is a running count, not a time, so tickets found in the same pass still
            // differ. If A and B are ready at the first load they get 1 and 2 and show as B, A
            // without a chime. If C and D follow together they get 3 and 4, the list becomes D, C,
            // B, A, and only D is highlighted, as the last one found.
            since.insert(order.id, ++m_readySeq);
            if (m_seeded)
                fresh = order.id;
        }
    }
    // Sorts by the new map, since m_readySince still holds the previous pass and lacks the tickets
    // that have just become ready.
    std::stable_sort(ready.begin(), ready.end(), [&](const OrderEntity *a, const OrderEntity *b) {
        return since.value(a->id) > since.value(b->id);
    });
    QVariantList readyList;
    for (const OrderEntity *order : ready)
        readyList.append(numberOf(*order));
    m_readySince = since;
    // Set after the loop and only for a loaded board, so neither an empty pass before the first
    // load nor that load itself makes a ticket fresh.
    if (loadedNow)
        m_seeded = true;

    if (preparing != m_preparing || readyList != m_ready) {
        m_preparing = preparing;
        m_ready = readyList;
        Q_EMIT numbersChanged();
    }
    // Sent on each rebuild because loaded and staleText are read straight from the store and have
    // no stored value to compare with.
    Q_EMIT healthChanged();
    // Ends the highlight early when its ticket is no longer ready. It needs the updated
    // m_readySince, and comes before a fresh ticket takes the highlight over.
    if (!m_highlighted.isEmpty() && !m_readySince.contains(m_highlighted))
        highlight(QString());
    if (!fresh.isEmpty())
        highlight(fresh);
}

void KdsCustomerBoardController::highlight(const QString &orderId)
{
    // The old timer goes first, or it would cut the new highlight short: with A lit at 0 s and B
    // at 5 s, A's timer would clear B at 8 s, after only 3 s.
    m_highlightTimer.reset();
    if (m_highlighted != orderId) {
        m_highlighted = orderId;
        Q_EMIT highlightChanged();
    }
    if (orderId.isEmpty() || !m_container)
        return;
    try {
        const KdsSoundChannel channel = m_container->read(kdsChimeSettingsProvider)->settings().pickupReady;
        // Switching the chime off silences only the sound; the highlight and its timer still run.
        if (channel.enabled)
            m_container->read(soundPlayerProvider)->playChime(ChimeSound::pickupReady, channel.volume);
        m_highlightTimer = m_container->read(schedulerProvider)->startOneShot(kHighlightFor, [this] {
            m_highlightTimer.reset();
            m_highlighted.clear();
            Q_EMIT highlightChanged();
        });
    } catch (const KdsException &error) {
        qCDebug(lcApp).noquote() << "no customer board chime:" << error.message();
    }
}

void KdsCustomerBoardController::verifyPin(const QString &pin)
{
    if (m_pinBusy)
        return;
    m_pinBusy = true;
    m_pinError.clear();
    Q_EMIT pinChanged();
    const quint64 check = ++m_pinCheck;
    QFuture<KdsEmployeeDto> answer;
    try {
        // A missing container or a throw while starting the check becomes a failed future, so the
        // handler below is the one place that clears m_pinBusy and sets the error.
        if (!m_container)
            throw StateError(QStringLiteral("no application container"));
        answer = m_container->read(authRepositoryProvider)->verifyPin(pin);
    } catch (...) {
        Completer<KdsEmployeeDto> failed;
        failed.fail(std::current_exception());
        answer = failed.future();
    }
    whenDone(answer, this, [this, check](QFuture<KdsEmployeeDto> finished) {
        if (check != m_pinCheck)
            return;
        m_pinBusy = false;
        try {
            (void)finished.result();
        } catch (const AuthFailure &failure) {
            // The ambiguous case is tested first, so that code wins over the status: a 401
            // carrying pin_ambiguous shows the ambiguity help, not the wrong PIN text.
            if (failure.code() == QStringLiteral("pin_ambiguous") || failure.statusCode() == 409)
                m_pinError = AppLocalizations::tr(QStringLiteral("entry_pin_ambiguous_help"));
            else if (failure.statusCode() == 401)
                m_pinError = AppLocalizations::tr(QStringLiteral("entry_pin_wrong"));
            else
                m_pinError = failure.message();
            Q_EMIT pinChanged();
            return;
        } catch (...) {
            m_pinError = kdsCookFacingError(exceptionMessage(std::current_exception()));
            Q_EMIT pinChanged();
            return;
        }
        // pinChanged goes out before unlocked, so listeners see the check as finished before the
        // board is left.
        Q_EMIT pinChanged();
        Q_EMIT unlocked();
    });
}

void KdsCustomerBoardController::clearPinError()
{
    if (m_pinError.isEmpty())
        return;
    m_pinError.clear();
    Q_EMIT pinChanged();
}
