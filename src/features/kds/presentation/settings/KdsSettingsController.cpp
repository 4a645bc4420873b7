#include "KdsSettingsController.h"

#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/logging/Log.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "features/kds/domain/rules/KdsSliderLabels.h"
#include "features/kds/domain/rules/KdsStationColors.h"
#include "features/kds/domain/rules/KdsStatusPalette.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/kds/presentation/store/KdsSoundAlerts.h"
#include "features/settings/window/KdsWindowMode.h"

#include <QColor>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

const QString kDash = QStringLiteral("—");

QString textOf(const QJsonObject &station, const QString &key)
{
    const QJsonValue value = station.value(key);
    return value.isString() ? value.toString() : QString();
}

QStringList withoutDuplicates(const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids)
        if (!out.contains(id))
            out.append(id);
    return out;
}

// A write whose failure is only logged: putting back after a failed Apply
// must not hide the message the cook is about to see.
QFuture<void> loggedWrite(QFuture<void> write, QObject *context, const QString &what)
{
    Completer<void> done;
    write.then(context, [done, what](QFuture<void> finished) mutable {
        try {
            finished.waitForFinished();
        } catch (...) {
            qCWarning(lcStorage).noquote() << "could not put back the" << what << "after a failed Apply:"
                                           << exceptionMessage(std::current_exception());
        }
        done.complete();
    });
    return done.future();
}

struct FlagTile {
    const char *flag;
    const char *labelKey;
};

constexpr FlagTile kDetailTiles[] = {
    {"showPlace", "set_show_place"},         {"showLabel", "set_show_label"},
    {"showGuestCount", "set_show_guests"},   {"showWaiter", "set_show_waiter"},
    {"showCustomer", "set_show_customer"},   {"showNote", "set_show_note"},
};

bool flagOf(const KdsBoardSettings &s, const QString &flag)
{
    if (flag == QLatin1String("showPlace"))
        return s.showPlace;
    if (flag == QLatin1String("showLabel"))
        return s.showLabel;
    if (flag == QLatin1String("showGuestCount"))
        return s.showGuestCount;
    if (flag == QLatin1String("showWaiter"))
        return s.showWaiter;
    if (flag == QLatin1String("showCustomer"))
        return s.showCustomer;
    return s.showNote;
}

QString labelKeyOf(OrderType type)
{
    switch (type) {
    case OrderType::dineIn: return QStringLiteral("kds_type_dine_in");
    case OrderType::takeaway: return QStringLiteral("kds_type_takeaway");
    case OrderType::delivery: return QStringLiteral("kds_type_delivery");
    }
    return {};
}

QString iconOf(OrderType type)
{
    switch (type) {
    case OrderType::dineIn: return QStringLiteral("restaurant");
    case OrderType::takeaway: return QStringLiteral("takeout_dining");
    case OrderType::delivery: return QStringLiteral("delivery_dining");
    }
    return {};
}

QString labelKeyOf(KitchenItemStatus status)
{
    switch (status) {
    case KitchenItemStatus::pending: return QStringLiteral("kds_item_pending");
    case KitchenItemStatus::cooking: return QStringLiteral("kds_item_cooking");
    case KitchenItemStatus::ready: return QStringLiteral("kds_item_ready");
    }
    return {};
}

QString sortLabelKey(KdsItemSort sort)
{
    switch (sort) {
    case KdsItemSort::firedAt: return QStringLiteral("set_sort_fired");
    case KdsItemSort::name: return QStringLiteral("set_sort_name");
    case KdsItemSort::status: return QStringLiteral("set_sort_status");
    }
    return {};
}

constexpr OrderType kServiceModes[] = {OrderType::dineIn, OrderType::takeaway, OrderType::delivery};
constexpr KitchenItemStatus kVisibleStatuses[] = {KitchenItemStatus::pending, KitchenItemStatus::cooking,
                                                  KitchenItemStatus::ready};
// A line never steps back from waiting, so it is never offered.
constexpr KitchenItemStatus kRecallableStatuses[] = {KitchenItemStatus::cooking, KitchenItemStatus::ready};

QString soundLabelKey(AlertSound sound)
{
    switch (sound) {
    case AlertSound::newTicket: return QStringLiteral("set_sound_new");
    case AlertSound::urgent: return QStringLiteral("set_sound_urgent");
    case AlertSound::overdue: return QStringLiteral("set_sound_overdue");
    }
    return {};
}

// As the dialog lists them: the everyday one first.
constexpr AlertSound kSoundRows[] = {AlertSound::newTicket, AlertSound::urgent, AlertSound::overdue};

// Slider steps are 0.05: keep two decimals so no 1.0500000001 is stored.
double toHundredths(double value)
{
    return std::isfinite(value) ? std::round(value * 100.0) / 100.0 : 1.0;
}

} // namespace

// What one Apply works with and what it has stored so far.
struct KdsSettingsController::ApplyRun {
    quint64 opening = 0;
    QStringList groups;
    QStringList saved;
    KdsBoardSettings draft;
    KdsBoardSettings entryBoard;
    MenuSettings look;
    KdsSoundSettings sound;
    bool stationsChanged = false;
    // A write changes the store's memory as soon as it starts, whether or not
    // it reaches the disk.
    bool groupsTouched = false;
    bool boardTouched = false;
};

KdsSettingsController::KdsSettingsController(QObject *parent) : KdsBoardViewController(parent) {}

KdsSettingsController::~KdsSettingsController() = default;

template <typename T>
std::shared_ptr<T> KdsSettingsController::holder(const Provider<T> &provider) const
{
    AppContainer *c = container();
    if (!c)
        return nullptr;
    try {
        return c->read(provider);
    } catch (const KdsException &) {
        return nullptr;
    }
}

QStringList KdsSettingsController::toggled(const QStringList &list, const QString &value)
{
    QStringList next = list;
    if (!next.removeAll(value))
        next.append(value);
    return next;
}

bool KdsSettingsController::sameMembers(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (const QString &id : a)
        if (!b.contains(id))
            return false;
    return true;
}

void KdsSettingsController::bindLive()
{
    const auto rebind = [this](auto &member, auto next, auto signal) {
        if (member == next)
            return;
        if (member)
            disconnect(member.get(), nullptr, this, nullptr);
        member = std::move(next);
        if (member)
            connect(member.get(), signal, this, &KdsSettingsController::liveChanged);
    };
    rebind(m_locale, holder(localeProvider), &LocaleNotifier::localeChanged);
    rebind(m_theme, holder(themeModeProvider), &ThemeModeNotifier::modeChanged);
    rebind(m_window, holder(kdsWindowModeProvider), &KdsWindowMode::fullscreenChanged);
}

void KdsSettingsController::bindCounts()
{
    if (m_byGroup)
        disconnect(m_byGroup.get(), nullptr, this, nullptr);
    if (m_byStatus)
        disconnect(m_byStatus.get(), nullptr, this, nullptr);
    m_byGroup = holder(lineCountByGroupProvider);
    m_byStatus = holder(lineCountByStatusProvider);
    if (m_byGroup)
        connect(m_byGroup.get(), &KdsDerivedBase::changed, this, &KdsSettingsController::stationsChanged);
    if (m_byStatus)
        connect(m_byStatus.get(), &KdsDerivedBase::changed, this, &KdsSettingsController::statusesChanged);
}

void KdsSettingsController::releaseStationList()
{
    if (m_stations)
        disconnect(m_stations.get(), nullptr, this, nullptr);
    m_stations.reset();
    // Nothing else reads the list: dropping it makes the next opening fetch again.
    if (AppContainer *c = container(); c && c->isBuilt(kdsGroupsProvider))
        c->invalidate(kdsGroupsProvider);
}

void KdsSettingsController::open()
{
    // A second opening would take the live changes made so far as the state
    // to go back to.
    if (m_open)
        return;
    ++m_opening;
    bindLive();
    m_tab = QStringLiteral("orders");
    m_busy = false;
    m_failed = false;
    m_fullscreenRequested = false;

    const auto board = holder(kdsBoardSettingsProvider);
    m_entryBoard = board ? board->settings() : KdsBoardSettings::defaults();
    m_draft = m_entryBoard;
    const auto menu = holder(menuSettingsProvider);
    m_look = menu ? menu->settings() : MenuSettings{};
    const auto sound = holder(kdsSoundSettingsProvider);
    m_sound = sound ? sound->settings() : KdsSoundSettings{};
    const auto config = holder(connectionConfigProvider);
    m_saved = config ? withoutDuplicates(config->selectedKdsGroupIds()) : QStringList();
    m_groups = m_saved;
    m_entryLocale = m_locale ? m_locale->locale() : AppLocalizations::currentLocale();
    m_entryTheme = m_theme ? m_theme->mode() : ThemeMode::light;
    m_entryFullscreen = m_window && m_window->isFullscreen();

    releaseStationList();
    m_stations = holder(kdsGroupsProvider);
    if (m_stations)
        connect(m_stations.get(), &KdsGroupsHolder::changed, this, &KdsSettingsController::stationsChanged);
    bindCounts();

    m_open = true;
    Q_EMIT openChanged();
    Q_EMIT tabChanged();
    Q_EMIT busyChanged();
    Q_EMIT canApplyChanged();
    Q_EMIT messageChanged();
    Q_EMIT draftChanged();
    Q_EMIT stationsChanged();
    Q_EMIT statusesChanged();
    Q_EMIT lookChanged();
    Q_EMIT soundChanged();
    Q_EMIT liveChanged();
}

void KdsSettingsController::close()
{
    m_open = false;
    releaseStationList();
    if (m_byGroup)
        disconnect(m_byGroup.get(), nullptr, this, nullptr);
    if (m_byStatus)
        disconnect(m_byStatus.get(), nullptr, this, nullptr);
    m_byGroup.reset();
    m_byStatus.reset();
    Q_EMIT openChanged();
    Q_EMIT canApplyChanged();
    Q_EMIT closed();
}

void KdsSettingsController::setTab(const QString &tab)
{
    static const QStringList tabs{QStringLiteral("orders"), QStringLiteral("stations"), QStringLiteral("appearance")};
    if (!tabs.contains(tab) || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    Q_EMIT messageChanged();
}

void KdsSettingsController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    Q_EMIT canApplyChanged();
}

void KdsSettingsController::setError(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    Q_EMIT messageChanged();
}

void KdsSettingsController::setDraft(const KdsBoardSettings &draft)
{
    m_draft = draft;
    Q_EMIT draftChanged();
    Q_EMIT statusesChanged();
}

void KdsSettingsController::setGroups(const QStringList &groups)
{
    const bool emptinessChanged = groups.isEmpty() != m_groups.isEmpty();
    m_groups = groups;
    Q_EMIT stationsChanged();
    if (emptinessChanged) {
        Q_EMIT canApplyChanged();
        Q_EMIT messageChanged();
    }
}

void KdsSettingsController::onTextsChanged()
{
    // The slider's "Auto" and the footer's texts are in the current language.
    Q_EMIT lookChanged();
    Q_EMIT messageChanged();
}

QString KdsSettingsController::errorText() const
{
    return m_failed ? AppLocalizations::tr(QStringLiteral("set_apply_failed")) : QString();
}

QString KdsSettingsController::footerMessage() const
{
    if (m_failed)
        return errorText();
    if (m_groups.isEmpty() && m_tab != QLatin1String("stations"))
        return AppLocalizations::tr(QStringLiteral("set_pick_one_station"));
    return {};
}

QVariantList KdsSettingsController::serviceModeTiles() const
{
    QVariantList tiles;
    for (OrderType type : kServiceModes)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-mode-") + name(type)},
            {QStringLiteral("value"), name(type)},
            {QStringLiteral("labelKey"), labelKeyOf(type)},
            {QStringLiteral("icon"), iconOf(type)},
            {QStringLiteral("selected"), m_draft.serviceModes.contains(type)},
        });
    return tiles;
}

QVariantList KdsSettingsController::detailTiles() const
{
    QVariantList tiles;
    for (const FlagTile &tile : kDetailTiles)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-detail-") + QLatin1String(tile.flag)},
            {QStringLiteral("value"), QLatin1String(tile.flag)},
            {QStringLiteral("labelKey"), QLatin1String(tile.labelKey)},
            {QStringLiteral("selected"), flagOf(m_draft, QLatin1String(tile.flag))},
        });
    return tiles;
}

QVariantList KdsSettingsController::sortTiles() const
{
    QVariantList tiles;
    for (KdsItemSort sort : kAllKdsItemSorts)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-sort-") + name(sort)},
            {QStringLiteral("value"), name(sort)},
            {QStringLiteral("labelKey"), sortLabelKey(sort)},
            {QStringLiteral("selected"), m_draft.itemSort == sort},
        });
    return tiles;
}

QString KdsSettingsController::stationsStatus() const
{
    return m_stations ? m_stations->statusName() : QStringLiteral("error");
}

QVariantList KdsSettingsController::stationTiles() const
{
    QVariantList tiles;
    if (!m_stations || m_stations->status() != KdsGroupsHolder::Status::data)
        return tiles;
    const QMap<QString, int> counts = m_byGroup ? m_byGroup->value() : QMap<QString, int>();
    for (const QJsonObject &station : m_stations->groups()) {
        const QString id = textOf(station, QStringLiteral("id"));
        if (id.isEmpty())
            continue;
        const QString label = textOf(station, QStringLiteral("name"));
        const std::optional<quint32> color = kdsSettingsStationColor(textOf(station, QStringLiteral("color")));
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-station-") + id},
            {QStringLiteral("value"), id},
            {QStringLiteral("label"), label.isEmpty() ? kDash : label},
            {QStringLiteral("color"), color ? QVariant(QColor::fromRgba(*color)) : QVariant(QString())},
            // The board loads only applied stations: others have no count yet.
            {QStringLiteral("count"), m_saved.contains(id) ? QString::number(counts.value(id, 0)) : kDash},
            {QStringLiteral("selected"), m_groups.contains(id)},
        });
    }
    return tiles;
}

bool KdsSettingsController::allStationsSelected() const
{
    const QVariantList tiles = stationTiles();
    if (tiles.isEmpty())
        return false;
    for (const QVariant &tile : tiles)
        if (!tile.toMap().value(QStringLiteral("selected")).toBool())
            return false;
    return true;
}

bool KdsSettingsController::showsDashHint() const
{
    for (const QVariant &tile : stationTiles())
        if (!m_saved.contains(tile.toMap().value(QStringLiteral("value")).toString()))
            return true;
    return false;
}

QVariantList KdsSettingsController::visibleStatusTiles() const
{
    QVariantList tiles;
    const QMap<KitchenItemStatus, int> counts =
        m_byStatus ? m_byStatus->value() : QMap<KitchenItemStatus, int>();
    for (KitchenItemStatus status : kVisibleStatuses)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-status-") + wire(status)},
            {QStringLiteral("value"), wire(status)},
            {QStringLiteral("labelKey"), labelKeyOf(status)},
            {QStringLiteral("color"), QColor::fromRgba(kdsStatusPalette(status).accent)},
            {QStringLiteral("count"), QString::number(counts.value(status, 0))},
            {QStringLiteral("selected"), m_draft.visibleStatuses.contains(status)},
        });
    return tiles;
}

QVariantList KdsSettingsController::recallTiles() const
{
    QVariantList tiles;
    for (KitchenItemStatus status : kRecallableStatuses)
        tiles.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-recall-") + wire(status)},
            {QStringLiteral("value"), wire(status)},
            {QStringLiteral("labelKey"), labelKeyOf(status)},
            {QStringLiteral("icon"), QStringLiteral("undo")},
            {QStringLiteral("selected"), m_draft.recallableStatuses.contains(status)},
        });
    return tiles;
}

double KdsSettingsController::scaleValue() const
{
    const double scale = std::isfinite(m_look.scale) ? m_look.scale : 1.0;
    return std::clamp(scale, kScaleMin, kScaleMax);
}

double KdsSettingsController::dishScaleValue() const
{
    return MenuSettings::clampDishScale(m_look.dishScale);
}

QString KdsSettingsController::scaleLabel() const
{
    return kdsScaleLabel(m_look.scale);
}

QString KdsSettingsController::dishScaleLabel() const
{
    return kdsPercentLabel(m_look.dishScale);
}

bool KdsSettingsController::isFullscreen() const
{
    return m_window && m_window->isFullscreen();
}

QString KdsSettingsController::language() const
{
    return m_locale ? m_locale->locale() : AppLocalizations::currentLocale();
}

int KdsSettingsController::themeMode() const
{
    return static_cast<int>(m_theme ? m_theme->mode() : ThemeMode::light);
}

void KdsSettingsController::toggleServiceMode(const QString &value)
{
    for (OrderType type : kServiceModes)
        if (name(type) == value)
            setDraft(m_draft.copyWith({.serviceModes = toggled(m_draft.serviceModes, type)}));
}

void KdsSettingsController::toggleDetail(const QString &flag)
{
    const bool next = !flagOf(m_draft, flag);
    if (flag == QLatin1String("showPlace"))
        setDraft(m_draft.copyWith({.showPlace = next}));
    else if (flag == QLatin1String("showLabel"))
        setDraft(m_draft.copyWith({.showLabel = next}));
    else if (flag == QLatin1String("showGuestCount"))
        setDraft(m_draft.copyWith({.showGuestCount = next}));
    else if (flag == QLatin1String("showWaiter"))
        setDraft(m_draft.copyWith({.showWaiter = next}));
    else if (flag == QLatin1String("showCustomer"))
        setDraft(m_draft.copyWith({.showCustomer = next}));
    else if (flag == QLatin1String("showNote"))
        setDraft(m_draft.copyWith({.showNote = next}));
}

void KdsSettingsController::setItemSort(const QString &value)
{
    if (const std::optional<KdsItemSort> sort = kdsItemSortFromName(value))
        setDraft(m_draft.copyWith({.itemSort = *sort}));
}

void KdsSettingsController::toggleVisibleStatus(const QString &wireText)
{
    for (KitchenItemStatus status : kVisibleStatuses)
        if (wire(status) == wireText)
            setDraft(m_draft.copyWith({.visibleStatuses = toggled(m_draft.visibleStatuses, status)}));
}

void KdsSettingsController::toggleRecallable(const QString &wireText)
{
    for (KitchenItemStatus status : kRecallableStatuses)
        if (wire(status) == wireText)
            setDraft(m_draft.copyWith({.recallableStatuses = toggled(m_draft.recallableStatuses, status)}));
}

void KdsSettingsController::toggleStation(const QString &id)
{
    if (id.isEmpty())
        return;
    setGroups(toggled(m_groups, id));
}

void KdsSettingsController::tapAllStations()
{
    if (!m_stations || m_stations->status() != KdsGroupsHolder::Status::data)
        return;
    if (allStationsSelected()) {
        setGroups({});
        return;
    }
    QStringList all;
    for (const QVariant &tile : stationTiles())
        all.append(tile.toMap().value(QStringLiteral("value")).toString());
    setGroups(all);
}

void KdsSettingsController::setScale(double scale)
{
    m_look = m_look.copyWith({.scale = toHundredths(scale)});
    Q_EMIT lookChanged();
}

void KdsSettingsController::setDishScale(double dishScale)
{
    m_look = m_look.copyWith({.dishScale = MenuSettings::clampDishScale(toHundredths(dishScale))});
    Q_EMIT lookChanged();
}

QVariantList KdsSettingsController::soundRows() const
{
    QVariantList rows;
    for (AlertSound sound : kSoundRows) {
        const KdsSoundChannel &channel = m_sound.channel(sound);
        rows.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("kds-settings-sound-") + KdsSoundSettings::keyOf(sound)},
            {QStringLiteral("value"), KdsSoundSettings::keyOf(sound)},
            {QStringLiteral("labelKey"), soundLabelKey(sound)},
            {QStringLiteral("enabled"), channel.enabled},
            {QStringLiteral("volume"), channel.volume},
        });
    }
    return rows;
}

void KdsSettingsController::toggleSound(const QString &value)
{
    if (const std::optional<AlertSound> sound = KdsSoundSettings::soundOf(value)) {
        KdsSoundChannel channel = m_sound.channel(*sound);
        channel.enabled = !channel.enabled;
        m_sound = m_sound.with(*sound, channel);
        Q_EMIT soundChanged();
    }
}

void KdsSettingsController::setSoundVolume(const QString &value, double volume)
{
    if (const std::optional<AlertSound> sound = KdsSoundSettings::soundOf(value)) {
        KdsSoundChannel channel = m_sound.channel(*sound);
        channel.volume = std::clamp(toHundredths(volume), 0.0, 1.0);
        m_sound = m_sound.with(*sound, channel);
        Q_EMIT soundChanged();
    }
}

void KdsSettingsController::playSound(const QString &value)
{
    const std::optional<AlertSound> sound = KdsSoundSettings::soundOf(value);
    if (!sound || !notifier())
        return;
    if (const auto alerts = holder(kdsSoundAlertsProvider))
        alerts->preview(*sound, m_sound.channel(*sound).volume);
}

void KdsSettingsController::setLanguage(const QString &code)
{
    if (m_open && m_locale)
        m_locale->setLocale(code);
}

void KdsSettingsController::setThemeMode(int mode)
{
    if (m_open && m_theme)
        m_theme->setMode(ThemeModeNotifier::fromValue(mode));
}

void KdsSettingsController::setFullscreen(bool enabled)
{
    if (!m_open || !m_window)
        return;
    m_fullscreenRequested = true;
    (void)m_window->setFullscreen(enabled);
}

void KdsSettingsController::restoreDefaults()
{
    if (!m_open || m_busy)
        return;
    if (m_locale)
        m_locale->setLocale(LocaleNotifier::fallback());
    if (m_theme)
        m_theme->setMode(ThemeMode::light);
    setFullscreen(false);
    setDraft(KdsBoardSettings::defaults());
    m_look = MenuSettings{};
    Q_EMIT lookChanged();
    m_sound = KdsSoundSettings{};
    Q_EMIT soundChanged();
    setError(false);
}

void KdsSettingsController::cancel()
{
    if (!m_open || m_busy)
        return;
    if (m_locale && m_locale->locale() != m_entryLocale)
        m_locale->setLocale(m_entryLocale);
    if (m_theme && m_theme->mode() != m_entryTheme)
        m_theme->setMode(m_entryTheme);
    // A switch asked for a moment ago may not have landed yet: asking for the
    // opening's mode again is harmless, since a switch to the current mode does nothing.
    if (m_window && (m_window->isFullscreen() != m_entryFullscreen || m_fullscreenRequested))
        (void)m_window->setFullscreen(m_entryFullscreen);
    close();
}

void KdsSettingsController::apply()
{
    if (!canApply())
        return;
    setBusy(true);
    setError(false);

    auto run = std::make_shared<ApplyRun>();
    run->opening = m_opening;
    run->groups = m_groups;
    run->saved = m_saved;
    run->draft = m_draft;
    run->entryBoard = m_entryBoard;
    run->look = m_look;
    run->sound = m_sound;
    run->stationsChanged = !sameMembers(m_saved, m_groups);

    const auto config = holder(connectionConfigProvider);
    const auto board = holder(kdsBoardSettingsProvider);
    const auto menu = holder(menuSettingsProvider);
    const auto sound = holder(kdsSoundSettingsProvider);
    const auto window = m_window;
    const QPointer<KdsSettingsController> self(this);

    QList<std::function<QFuture<void>()>> steps;
    if (run->stationsChanged)
        steps.append([run, config] {
            if (!config)
                throw StateError(QStringLiteral("no stored connection"));
            run->groupsTouched = true;
            return config->saveGroups(run->groups);
        });
    steps.append([run, board] {
        if (!board)
            throw StateError(QStringLiteral("no board settings"));
        run->boardTouched = true;
        return board->update(run->draft);
    });
    steps.append([run, menu] {
        // Published at once; its write is not waited for.
        if (menu)
            menu->update(run->look);
        return readyFuture();
    });
    steps.append([run, sound] {
        // Published at once; its write is not waited for.
        if (sound && !(sound->settings() == run->sound))
            sound->update(run->sound);
        return readyFuture();
    });
    steps.append([window] { return window ? window->persist() : readyFuture(); });
    if (run->stationsChanged)
        steps.append([self] {
            // A visible refresh, so the board loads the new stations before the dialog goes.
            KdsNotifier *store = self ? self->notifier() : nullptr;
            return store ? store->refresh(false) : readyFuture();
        });

    kdsRunInOrder(this, steps).then(this, [this, run](QFuture<void> finished) {
        std::exception_ptr error;
        try {
            finished.waitForFinished();
        } catch (...) {
            error = std::current_exception();
        }
        finishApply(run, error);
    });
}

void KdsSettingsController::finishApply(const std::shared_ptr<ApplyRun> &run, std::exception_ptr error)
{
    if (!m_open || run->opening != m_opening)
        return;
    if (!error) {
        close();
        return;
    }
    qCWarning(lcStorage).noquote() << "settings not applied:" << exceptionMessage(error);
    // The message says nothing was changed: make it true before showing it.
    putBack(*run).then(this, [this, run] {
        if (!m_open || run->opening != m_opening)
            return;
        setBusy(false);
        setError(true);
    });
}

QFuture<void> KdsSettingsController::putBack(const ApplyRun &run)
{
    QList<QFuture<void>> writes;
    if (run.groupsTouched)
        if (const auto config = holder(connectionConfigProvider))
            writes.append(loggedWrite(config->saveGroups(run.saved), this, QStringLiteral("station list")));
    if (run.boardTouched)
        if (const auto board = holder(kdsBoardSettingsProvider))
            writes.append(loggedWrite(board->update(run.entryBoard), this, QStringLiteral("board settings")));
    QList<std::function<QFuture<void>()>> waits;
    for (const QFuture<void> &write : writes)
        waits.append([write] { return write; });
    return kdsRunInOrder(this, waits);
}
