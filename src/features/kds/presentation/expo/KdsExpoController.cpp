/*
 * Builds, for each ticket on the board, a map of station progress that QML can bind to, and passes
 * served tickets on to the store. Board, text and station-list changes run rebuild(), which
 * recomputes the whole map and signals only when it differs from the last one. onBoardChanged()
 * also compares the all-ready orders with those of the previous loaded board to find the tickets
 * to announce. That comparison needs a starting set, so activation and a store change reset it,
 * and the first loaded board afterwards only fills it. While inactive the map is empty and nothing
 * is announced or handed over.
 */
#include "KdsExpoController.h"

#include "core/l10n/AppLocalizations.h"
#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/sound/SoundPlayer.h"
#include "core/storage/ConnectionConfig.h"
#include "features/kds/domain/rules/KdsExpoRules.h"
#include "features/kds/domain/rules/KdsStationColors.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/kds/presentation/store/KdsState.h"
#include "features/preferences/KdsScreenRole.h"

#include <QColor>
#include <QJsonObject>

KdsExpoController::KdsExpoController(QObject *parent)
    : KdsBoardViewController(parent),
      m_stations(this, kdsGroupsProvider, [this](KdsGroupsHolder &stations) {
          // Until the station list holds a station, stationOf() shows its bare id, so a change of
          // the list has to redraw tickets that are already on screen.
          connect(&stations, &KdsGroupsHolder::changed, this, [this] { rebuild(); });
      })
{
}

KdsExpoController::~KdsExpoController() = default;

void KdsExpoController::setActive(bool active)
{
    // Writing the same value again must not reset the starting set: a ticket turning ready at that
    // moment would be taken as old and not announced.
    if (active == m_active)
        return;
    m_active = active;
    m_seeded = false;
    m_allReady.clear();
    Q_EMIT activeChanged();
    // The station link is set first, so that the rebuild in onBoardChanged() can already use it.
    // When switching off, the same two calls let the stations go and empty the ticket map.
    onStoreChanged();
    onBoardChanged();
}

void KdsExpoController::onStoreChanged()
{
    // The names and colours of the stations, fetched once per board; the
    // held list stays when the settings dialog lets go of its own.
    m_stations.follow(m_active && notifier() ? container() : nullptr);
    // The remembered ids belong to the previous store. Compared with them, tickets already all
    // ready in the new store would count as fresh and chime.
    m_seeded = false;
    m_allReady.clear();
}

void KdsExpoController::onTextsChanged()
{
    rebuild();
}

// Reads the choice anew on each call, so a changed selection counts from the next rebuild. Without
// a container or a readable configuration the list is empty, and the callers carry on with that.
QStringList KdsExpoController::chosenStations() const
{
    AppContainer *c = container();
    if (!c)
        return {};
    try {
        return c->read(connectionConfigProvider)->selectedKdsGroupIds();
    } catch (const KdsException &) {
        return {};
    }
}

KdsExpoController::Station KdsExpoController::stationOf(const QString &id) const
{
    if (m_stations)
        for (const QJsonObject &group : m_stations->groups()) {
            // Going through QVariant lets a numeric id match too: 7 becomes "7", where
            // QJsonValue::toString() would give an empty text.
            if (group.value(QLatin1String("id")).toVariant().toString() != id)
                continue;
            const QString name = group.value(QLatin1String("name")).toString();
            const std::optional<quint32> rgb = kdsSettingsStationColor(group.value(QLatin1String("color")).toString());
            // A station without a name shows its id; one without a usable colour gets an invalid
            // QColor, which rebuild() reports as hasColor false.
            return {name.isEmpty() ? id : name, rgb ? QColor::fromRgba(*rgb) : QColor()};
        }
    return {id.isEmpty() ? QStringLiteral("—") : id, QColor()};
}

void KdsExpoController::onBoardChanged()
{
    // Runs before the announcements, so a listener to becameAllReady already finds the ticket
    // marked all ready in the map.
    rebuild();
    const KdsState *board = state();
    // A board that has not loaded yet must not become the starting set: it would make each
    // all-ready ticket of the first load look fresh.
    if (!m_active || !board || !board->lastSuccessAt)
        return;
    QSet<QString> now;
    QList<QString> fresh;
    for (const OrderEntity &order : board->orders) {
        if (!kdsExpoAllReady(order))
            continue;
        now.insert(order.id);
        if (m_seeded && !m_allReady.contains(order.id))
            fresh.append(order.id);
    }
    // Replaced, not merged. With A remembered and A and B ready now, only B is fresh; if A drops
    // out and later becomes ready again, it is announced again.
    m_allReady = now;
    m_seeded = true;
    if (!fresh.isEmpty())
        chime(fresh);
}

// Signals once per ticket but asks for one sound for the whole batch. The signals go first, so a
// failure to read the settings or the player costs only the sound.
void KdsExpoController::chime(const QList<QString> &fresh)
{
    for (const QString &id : fresh)
        Q_EMIT becameAllReady(id);
    AppContainer *c = container();
    if (!c)
        return;
    try {
        const KdsSoundChannel channel = c->read(kdsChimeSettingsProvider)->settings().orderReady;
        if (channel.enabled)
            c->read(soundPlayerProvider)->playChime(ChimeSound::orderReady, channel.volume);
    } catch (const KdsException &error) {
        qCDebug(lcApp).noquote() << "no expo chime:" << error.message();
    }
}

void KdsExpoController::rebuild()
{
    QVariantMap next;
    const KdsState *board = state();
    if (m_active && board) {
        const QStringList chosen = chosenStations();
        for (const OrderEntity &order : board->orders) {
            QVariantList progress;
            QStringList parts;
            for (const KdsStationProgress &p : kdsExpoProgress(order, chosen)) {
                const Station station = stationOf(p.stationId);
                progress.append(QVariantMap{{QStringLiteral("id"), p.stationId},
                                            {QStringLiteral("name"), station.name},
                                            {QStringLiteral("color"), station.color},
                                            {QStringLiteral("hasColor"), station.color.isValid()},
                                            {QStringLiteral("ready"), p.ready},
                                            {QStringLiteral("total"), p.total},
                                            {QStringLiteral("done"), p.done()}});
                // With 1 of 3 ready at Grill and 2 of 2 at Bar, the joined text reads "Grill 1/3 ·
                // Bar 2/2".
                parts.append(QStringLiteral("%1 %2/%3").arg(station.name).arg(p.ready).arg(p.total));
            }
            QVariantMap lines;
            for (const OrderItemEntity &line : order.actionableItems()) {
                const QString id = kdsExpoLineStation(line, chosen);
                const Station station = stationOf(id);
                lines.insert(line.id, QVariantMap{{QStringLiteral("id"), id},
                                                  {QStringLiteral("name"), station.name},
                                                  {QStringLiteral("color"), station.color},
                                                  {QStringLiteral("hasColor"), station.color.isValid()}});
            }
            next.insert(order.id, QVariantMap{{QStringLiteral("allReady"), kdsExpoAllReady(order)},
                                              {QStringLiteral("progress"), progress},
                                              {QStringLiteral("progressText"), parts.join(QStringLiteral(" · "))},
                                              {QStringLiteral("lines"), lines}});
        }
    }
    // Many board changes leave the expediter's view as it was; comparing the maps spares QML from
    // evaluating its bindings again.
    if (next == m_tickets)
        return;
    m_tickets = next;
    Q_EMIT ticketsChanged();
}

QString KdsExpoController::cookingStations(const QString &orderId) const
{
    const KdsNotifier *store = notifier();
    const OrderEntity *order = store ? store->findOrder(orderId) : nullptr;
    if (!order)
        return {};
    QStringList names;
    // Keeps the stations that are not done: Grill at 1/3 is named, Bar at 2/2 is left out.
    for (const KdsStationProgress &p : kdsExpoProgress(*order, chosenStations()))
        if (!p.done())
            names.append(stationOf(p.stationId).name);
    return names.join(QStringLiteral(", "));
}

// False does not prove that a question was asked: an unknown order or an inactive controller also
// returns false, without a signal.
bool KdsExpoController::handOver(const QString &orderId)
{
    KdsNotifier *store = notifier();
    const OrderEntity *order = store && m_active ? store->findOrder(orderId) : nullptr;
    if (!order)
        return false;
    if (kdsExpoAllReady(*order)) {
        (void)store->serveOrder(orderId);
        return true;
    }
    Q_EMIT confirmRequested(orderId,
                            AppLocalizations::tr(QStringLiteral("kds_expo_handover_title"),
                                                 {{QStringLiteral("number"), QString::number(order->orderNumber)}}),
                            AppLocalizations::tr(QStringLiteral("kds_expo_handover_unready"),
                                                 {{QStringLiteral("stations"), cookingStations(orderId)}}));
    return false;
}

void KdsExpoController::confirmHandOver(const QString &orderId)
{
    // Looks the order up again because it may have left the board while the question was open.
    // Readiness is not checked here, as the cook has just accepted that.
    KdsNotifier *store = notifier();
    if (store && m_active && store->findOrder(orderId))
        (void)store->serveOrder(orderId);
}
