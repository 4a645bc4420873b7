/*
 * Runs a settings dialog on edited copies: opening loads them from the shared holders, each edit
 * replaces one copy and emits its signal, and connected refresh slots rebuild the tile rows from
 * that copy. Values shown live skip the copies and go straight to the live preview object.
 * Applying hands a snapshot of the copies to an asynchronous run, whose answer either closes the
 * dialog or, after a put-back, shows the failure. The open flag, the busy flag and the opening
 * number decide which calls and late answers still count, so code that changes state has to
 * respect all three.
 */
#include "KdsSettingsController.h"

#include "core/async/Futures.h"
#include "KdsSettingsApply.h"
#include "KdsSettingsLivePreview.h"
#include "KdsSettingsTiles.h"

#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/logging/Log.h"
#include "core/providers/ReadIfAvailable.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "features/kds/domain/rules/KdsSliderLabels.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"
#include "features/kds/presentation/store/KdsSoundAlerts.h"
#include "features/preferences/window/KdsWindowMode.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the first occurrence of each id, so [a, b, a] becomes [a, b] and the stored order
// survives. open() needs this because sameMembers() compares sizes first and would take a stored
// duplicate for a changed selection.
QStringList withoutDuplicates(const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids)
        if (!out.contains(id))
            out.append(id);
    return out;
}

// Slider steps are 0.05: keep two decimals so no 1.0500000001 is stored.
double toHundredths(double value)
{
    // 1.0500000001 becomes 105.00000001, rounds to 105 and comes back as 1.05. NaN and infinity
    // become 1.0, so they never enter the edited copies through the scale and volume setters that
    // use this.
    return std::isfinite(value) ? std::round(value * 100.0) / 100.0 : 1.0;
}

} // namespace

// The three links only describe what to connect once a holder is followed; open() starts the
// following and close() ends it. A change of the station list or of the counts per station both
// surface as stationsChanged, since a station tile shows data from both.
KdsSettingsController::KdsSettingsController(QObject *parent)
    : KdsBoardViewController(parent),
      m_stations(this, kdsGroupsProvider,
                 [this](KdsGroupsHolder &stations) {
                     connect(&stations, &KdsGroupsHolder::changed, this, &KdsSettingsController::stationsChanged);
                 }),
      m_byGroup(this, lineCountByGroupProvider,
                [this](KdsDerivedBase &counts) {
                    connect(&counts, &KdsDerivedBase::changed, this, &KdsSettingsController::stationsChanged);
                }),
      m_byStatus(this, lineCountByStatusProvider,
                 [this](KdsDerivedBase &counts) {
                     connect(&counts, &KdsDerivedBase::changed, this, &KdsSettingsController::statusesChanged);
                 }),
      m_live(std::make_unique<KdsSettingsLivePreview>()),
      m_serviceModeTiles(std::make_unique<KdsSettingsTileModel>()), m_detailTiles(std::make_unique<KdsSettingsTileModel>()),
      m_sortTiles(std::make_unique<KdsSettingsTileModel>()), m_stationTiles(std::make_unique<KdsSettingsTileModel>()),
      m_visibleStatusTiles(std::make_unique<KdsSettingsTileModel>()),
      m_recallTiles(std::make_unique<KdsSettingsTileModel>()), m_soundRows(std::make_unique<KdsSoundRowModel>()),
      m_chimeRows(std::make_unique<KdsSoundRowModel>())
{
    connect(m_live.get(), &KdsSettingsLivePreview::changed, this, &KdsSettingsController::liveChanged);
    // From here on the setters need not touch the tile models: emitting the signal is enough to
    // rebuild the rows. A new way of changing a copy must emit the matching signal, or the tiles
    // keep showing the old value.
    connect(this, &KdsSettingsController::draftChanged, this, &KdsSettingsController::refreshDraftTiles);
    connect(this, &KdsSettingsController::stationsChanged, this, &KdsSettingsController::refreshStationTiles);
    connect(this, &KdsSettingsController::statusesChanged, this, &KdsSettingsController::refreshStatusTiles);
    connect(this, &KdsSettingsController::soundChanged, this,
            [this] { m_soundRows->set(KdsSettingsTiles::sounds(m_sound)); });
    // Fills the models from the default copies, as no signal has fired yet. No holder is followed
    // at this point, so the station tiles start empty and the status tiles get an empty count map.
    refreshDraftTiles();
    refreshStationTiles();
    m_soundRows->set(KdsSettingsTiles::sounds(m_sound));
    connect(this, &KdsSettingsController::screenRoleChanged, this, &KdsSettingsController::refreshChimeRows);
    refreshChimeRows();
}

// Defined here, where KdsSettingsLivePreview is a complete type. The header only forward-declares
// it, and a unique_ptr cannot delete an incomplete type.
KdsSettingsController::~KdsSettingsController() = default;

// Looks the holder up in the current container on each call instead of caching it. The result can
// be null, so callers test it; open() falls back to default values then.
template <typename T>
std::shared_ptr<T> KdsSettingsController::holder(const Provider<T> &provider) const
{
    return readIfAvailable(container(), provider);
}

// removeAll() returns how many entries it removed, and zero means the value was absent and has to
// be appended. Toggling b in [a, b, c] gives [a, c], and toggling it again gives [a, c, b].
QStringList KdsSettingsController::toggled(const QStringList &list, const QString &value)
{
    QStringList next = list;
    if (!next.removeAll(value))
        next.append(value);
    return next;
}

// Both lists must be free of duplicates, because containment is checked in one direction only and
// equal sizes stand for the other. [a, b] and [b, a] match, so apply() does not count a mere
// reordering as a station change.
bool KdsSettingsController::sameMembers(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (const QString &id : a)
        if (!b.contains(id))
            return false;
    return true;
}

void KdsSettingsController::releaseStationList()
{
    // Unlinks first, so this dialog no longer follows the list when it is invalidated.
    m_stations.follow(nullptr);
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
    // Gives this opening its own number. An Apply started under opening 4 compares its captured 4
    // with the current 5 and drops its answer.
    ++m_opening;
    m_live->bind(holder(localeProvider), holder(themeModeProvider), holder(kdsWindowModeProvider));
    // The members are assigned directly instead of through setters, which would emit at once. The
    // signals at the end go out after every copy is loaded, so a binding that reads several of
    // them does not mix two openings.
    m_tab = QStringLiteral("orders");
    m_busy = false;
    m_failed = false;

    const auto board = holder(kdsBoardSettingsProvider);
    // The entry copy stays untouched while m_draft is edited; apply() passes both, so a failed run
    // knows which board settings to write back. The appearance settings are kept as a pair for the
    // same reason.
    m_entryBoard = board ? board->settings() : KdsBoardSettings::defaults();
    m_draft = m_entryBoard;
    const auto menu = holder(menuSettingsProvider);
    m_look = menu ? menu->settings() : MenuSettings{};
    const auto sound = holder(kdsSoundSettingsProvider);
    m_sound = sound ? sound->settings() : KdsSoundSettings{};
    const auto appearance = holder(kdsAppearanceSettingsProvider);
    m_entryAppearance = appearance ? appearance->settings() : KdsAppearanceSettings{};
    m_appearance = m_entryAppearance;
    const auto config = holder(connectionConfigProvider);
    m_saved = config ? withoutDuplicates(config->selectedKdsGroupIds()) : QStringList();
    // Edits go to m_groups only. m_saved remains the selection in force at opening, against which
    // apply() detects a change and the tiles tell stations not applied yet.
    m_groups = m_saved;
    openRole();
    m_live->begin();

    // Has to come before the follow() calls: it unlinks m_stations, so running it afterwards would
    // leave the dialog without its station list.
    releaseStationList();
    m_stations.follow(container());
    m_byGroup.follow(container());
    m_byStatus.follow(container());

    // Set before the signals, because canApply() requires it and the listeners of canApplyChanged
    // read it immediately.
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
    Q_EMIT appearanceChanged();
    Q_EMIT liveChanged();
}

// Shared ending of cancel() and a successful apply(). It does not roll back the live settings,
// which is why cancel() does so itself beforehand and an applied dialog keeps them. The edited
// copies stay in memory until the next open() overwrites them.
void KdsSettingsController::close()
{
    m_open = false;
    releaseStationList();
    m_byGroup.follow(nullptr);
    m_byStatus.follow(nullptr);
    Q_EMIT openChanged();
    Q_EMIT canApplyChanged();
    Q_EMIT closed();
}

// An unknown name or the current tab changes nothing. The message signal is needed as well, since
// footerMessage() hides the no-station warning on the stations tab.
void KdsSettingsController::setTab(const QString &tab)
{
    static const QStringList tabs{QStringLiteral("orders"), QStringLiteral("stations"), QStringLiteral("appearance")};
    if (!tabs.contains(tab) || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    Q_EMIT messageChanged();
}

// canApply() depends on the busy flag, hence the second signal.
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

// The single path by which the board draft changes after opening. It emits even when the new draft
// equals the old one.
void KdsSettingsController::setDraft(const KdsBoardSettings &draft)
{
    m_draft = draft;
    Q_EMIT draftChanged();
    Q_EMIT statusesChanged();
}

void KdsSettingsController::setGroups(const QStringList &groups)
{
    // Has to be computed before m_groups is overwritten. canApply() and the footer depend only on
    // whether the selection is empty: going from one station to none signals them, going from
    // three to two does not.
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

// With no holder linked the status reads "error", not "loading".
QString KdsSettingsController::stationsStatus() const
{
    return m_stations ? m_stations->statusName() : QStringLiteral("error");
}

void KdsSettingsController::refreshDraftTiles()
{
    m_serviceModeTiles->set(KdsSettingsTiles::serviceModes(m_draft));
    m_detailTiles->set(KdsSettingsTiles::details(m_draft));
    m_sortTiles->set(KdsSettingsTiles::sorts(m_draft));
    m_recallTiles->set(KdsSettingsTiles::recalls(m_draft));
    refreshStatusTiles();
}

void KdsSettingsController::refreshStationTiles()
{
    m_stationTiles->set(currentStationTiles());
}

void KdsSettingsController::refreshStatusTiles()
{
    // Without a linked count holder the tiles are still built from the draft, with an empty count
    // map.
    m_visibleStatusTiles->set(KdsSettingsTiles::visibleStatuses(
        m_draft, m_byStatus ? m_byStatus->value() : QMap<KitchenItemStatus, int>()));
}

// Gives no tiles while the list is loading or has failed, so callers cannot tell an empty list
// from one that is not there yet; tapAllStations() checks the status itself for that reason.
QList<KdsSettingsTile> KdsSettingsController::currentStationTiles() const
{
    if (!m_stations || m_stations->status() != KdsGroupsHolder::Status::data)
        return {};
    return KdsSettingsTiles::stations(m_stations->groups(), m_byGroup ? m_byGroup->value() : QMap<QString, int>(),
                                      m_saved, m_groups);
}

bool KdsSettingsController::allStationsSelected() const
{
    return KdsSettingsTiles::allSelected(currentStationTiles());
}

bool KdsSettingsController::showsDashHint() const
{
    return KdsSettingsTiles::anyUnapplied(currentStationTiles(), m_saved);
}

double KdsSettingsController::scaleValue() const
{
    // The finite check comes first because std::clamp returns NaN unchanged. A stored 3.0 puts the
    // slider at 2.2 and leaves m_look as it is, so merely opening the dialog does not alter the
    // value.
    const double scale = std::isfinite(m_look.scale) ? m_look.scale : 1.0;
    return std::clamp(scale, kScaleMin, kScaleMax);
}

double KdsSettingsController::dishScaleValue() const
{
    return MenuSettings::clampDishScale(m_look.dishScale);
}

QString KdsSettingsController::scaleLabel() const
{
    // Takes the edited value itself, not the clamped slider position, so the two can differ for a
    // value outside the slider's range.
    return kdsScaleLabel(m_look.scale);
}

QString KdsSettingsController::dishScaleLabel() const
{
    return kdsPercentLabel(m_look.dishScale);
}

bool KdsSettingsController::isFullscreen() const
{
    return m_live->isFullscreen();
}

QString KdsSettingsController::language() const
{
    return m_live->language();
}

int KdsSettingsController::themeMode() const
{
    return static_cast<int>(m_live->themeMode());
}

// An unrecognised value yields no type and leaves the draft alone, without a signal. copyWith() is
// given just the one field, so the other board settings carry over. The other draft toggles follow
// the same pattern.
void KdsSettingsController::toggleServiceMode(const QString &value)
{
    if (const std::optional<OrderType> type = KdsSettingsTiles::serviceModeOf(value))
        setDraft(m_draft.copyWith({.serviceModes = toggled(m_draft.serviceModes, *type)}));
}

void KdsSettingsController::toggleDetail(const QString &flag)
{
    if (const std::optional<KdsBoardSettings> next = KdsSettingsTiles::withDetailToggled(m_draft, flag))
        setDraft(*next);
}

void KdsSettingsController::setItemSort(const QString &value)
{
    if (const std::optional<KdsItemSort> sort = kdsItemSortFromName(value))
        setDraft(m_draft.copyWith({.itemSort = *sort}));
}

// The last status can be switched off too: canApply() looks at the stations only, so an empty set
// does not block Apply.
void KdsSettingsController::toggleVisibleStatus(const QString &wireText)
{
    if (const std::optional<KitchenItemStatus> status = KdsSettingsTiles::visibleStatusOf(wireText))
        setDraft(m_draft.copyWith({.visibleStatuses = toggled(m_draft.visibleStatuses, *status)}));
}

void KdsSettingsController::toggleRecallable(const QString &wireText)
{
    if (const std::optional<KitchenItemStatus> status = KdsSettingsTiles::recallableOf(wireText))
        setDraft(m_draft.copyWith({.recallableStatuses = toggled(m_draft.recallableStatuses, *status)}));
}

void KdsSettingsController::toggleStation(const QString &id)
{
    // An empty id would count as a member and make the selection non-empty, which would enable
    // Apply with no real station chosen.
    if (id.isEmpty())
        return;
    setGroups(toggled(m_groups, id));
}

void KdsSettingsController::tapAllStations()
{
    // Without this check a tap during loading would see no tiles and replace the selection with an
    // empty one.
    if (!m_stations || m_stations->status() != KdsGroupsHolder::Status::data)
        return;
    if (allStationsSelected()) {
        setGroups({});
        return;
    }
    // Builds the selection anew in tile order, so the order in which stations were tapped before
    // is lost.
    QStringList all;
    for (const KdsSettingsTile &tile : currentStationTiles())
        all.append(tile.value);
    setGroups(all);
}

void KdsSettingsController::setScale(double scale)
{
    m_look = m_look.copyWith({.scale = toHundredths(scale)});
    Q_EMIT lookChanged();
}

void KdsSettingsController::setDishScale(double dishScale)
{
    // Rounds first and clamps last, so the result stays within the limits whatever the rounding
    // did.
    m_look = m_look.copyWith({.dishScale = MenuSettings::clampDishScale(toHundredths(dishScale))});
    Q_EMIT lookChanged();
}

void KdsSettingsController::toggleSound(const QString &value)
{
    if (const std::optional<AlertSound> sound = KdsSoundSettings::soundOf(value)) {
        // Works on a copy of the channel and puts it back with with(), so switching a sound off
        // keeps its volume for when it is switched on again.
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
        // A volume of 1.234 rounds to 1.23 and is held at 1.0, and -0.2 becomes 0.0. NaN has
        // already become 1.0 in toHundredths(), so it ends as full volume.
        channel.volume = std::clamp(toHundredths(volume), 0.0, 1.0);
        m_sound = m_sound.with(*sound, channel);
        Q_EMIT soundChanged();
    }
}

// Uses the volume of the edited copy, not the stored one, and does not look at the enabled flag,
// so a sound that is switched off can still be tried.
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
    // Live changes are undone only by cancel(), which does nothing on a closed dialog; a change
    // let through here while closed could not be taken back.
    if (m_open)
        m_live->setLanguage(code);
}

void KdsSettingsController::setThemeMode(int mode)
{
    if (m_open)
        m_live->setThemeMode(mode);
}

void KdsSettingsController::setFullscreen(bool enabled)
{
    if (m_open)
        m_live->setFullscreen(enabled);
}

// Resets the edited copies and leaves the entry copies alone, so Cancel still discards everything
// and a failed Apply still has the old values to write back. Refused while Apply runs.
void KdsSettingsController::restoreDefaults()
{
    if (!m_open || m_busy)
        return;
    m_live->restoreDefaults();
    setDraft(KdsBoardSettings::defaults());
    m_look = MenuSettings{};
    Q_EMIT lookChanged();
    m_sound = KdsSoundSettings{};
    Q_EMIT soundChanged();
    m_appearance = KdsAppearanceSettings{};
    Q_EMIT appearanceChanged();
    // The screen role is the installer's choice and stays; its chimes are sounds like the rest.
    m_chimes = KdsChimeSettings{};
    Q_EMIT screenRoleChanged();
    // Clears the message of an earlier failed Apply, which no longer describes the values now
    // shown.
    setError(false);
}

void KdsSettingsController::setStatusMarks(bool enabled)
{
    if (!m_open || enabled == m_appearance.statusMarks)
        return;
    m_appearance.statusMarks = enabled;
    Q_EMIT appearanceChanged();
}

void KdsSettingsController::setColorBlindSafe(bool enabled)
{
    if (!m_open || enabled == m_appearance.colorBlindSafe)
        return;
    m_appearance.colorBlindSafe = enabled;
    Q_EMIT appearanceChanged();
}

// Refused while busy, because the run may have stored some settings and not others; its own answer
// ends the dialog or reports the failure. The roll-back precedes close(), so listeners to closed()
// find the live settings already restored.
void KdsSettingsController::cancel()
{
    if (!m_open || m_busy)
        return;
    m_live->rollBack();
    close();
}

void KdsSettingsController::apply()
{
    // Covers a closed dialog, a run already under way and an empty selection, so a double tap
    // starts one run only.
    if (!canApply())
        return;
    setBusy(true);
    setError(false);

    const quint64 opening = m_opening;
    // The edits are copied into the run, so later changes to the members do not reach it. The
    // callback captures run as well, which keeps it alive for putBack() after store() has ended.
    const auto run = KdsSettingsApply::create(*this,
                                              {.groups = m_groups,
                                               .saved = m_saved,
                                               .stationsChanged = !sameMembers(m_saved, m_groups),
                                               .draft = m_draft,
                                               .entryBoard = m_entryBoard,
                                               .look = m_look,
                                               .sound = m_sound,
                                               .appearance = m_appearance,
                                               .entryAppearance = m_entryAppearance,
                                               .role = m_role,
                                               .chimes = m_chimes,
                                               .entryChimes = m_entryChimes},
                                              m_live->window());
    whenDone(run->store(), this, [this, run, opening](QFuture<void> finished) {
        // A late answer of an earlier opening changes nothing.
        if (!m_open || opening != m_opening)
            return;
        try {
            // The future is already finished, so this does not block; it is called because it
            // rethrows the exception with which store() failed.
            finished.waitForFinished();
        } catch (...) {
            qCWarning(lcStorage).noquote() << "settings not applied:" << exceptionMessage(std::current_exception());
            // The message says nothing was changed: make it true before showing it.
            whenDone(run->putBack(), this, [this, opening](QFuture<void>) {
                if (!m_open || opening != m_opening)
                    return;
                setBusy(false);
                setError(true);
            });
            return;
        }
        close();
    });
}
