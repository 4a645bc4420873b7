#pragma once

#include "KdsSettingsTileModel.h"

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include "features/preferences/KdsAppearanceSettings.h"
#include "features/preferences/KdsBoardSettings.h"
#include "features/preferences/KdsScreenRole.h"
#include "features/preferences/KdsSoundSettings.h"
#include "features/preferences/MenuSettings.h"
#include "features/preferences/ThemeModeNotifier.h"

#include <QAbstractItemModel>
#include <QFuture>
#include <QMap>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class KdsGroupsHolder;
class KdsSettingsLivePreview;
template <typename T>
class KdsDerived;

// The settings dialog. Language, theme and full screen are live: they change
// the application at once and Cancel puts them back (KdsSettingsLivePreview).
// Everything else is edited on copies (the draft board settings, the look,
// the station selection) that only Apply stores (KdsSettingsApply); the tiles
// showing them are KdsSettingsTiles. Each opening starts from the current
// values.
class KdsSettingsController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)
    // "orders", "stations" or "appearance".
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool canApply READ canApply NOTIFY canApplyChanged)
    // The footer's red line: the Apply failure, else the no-station warning
    // (on the tabs other than Stations & statuses), else empty.
    Q_PROPERTY(QString footerMessage READ footerMessage NOTIFY messageChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY messageChanged)

    // The tiles are models of KdsSettingsTile rows; each follows the edited
    // copies, so a tap changes its own tile's roles and re-creates nothing.
    // Order management.
    Q_PROPERTY(QAbstractItemModel *serviceModeTiles READ serviceModeTiles CONSTANT)
    Q_PROPERTY(QAbstractItemModel *detailTiles READ detailTiles CONSTANT)
    Q_PROPERTY(QAbstractItemModel *sortTiles READ sortTiles CONSTANT)
    Q_PROPERTY(bool serviceModesEmpty READ serviceModesEmpty NOTIFY draftChanged)

    // Stations & statuses. A station tile's colour is transparent for a
    // station without a well-formed code; its count is the open line count,
    // or "—" for a station not applied yet. Status: "loading", "data" or
    // "error".
    Q_PROPERTY(QString stationsStatus READ stationsStatus NOTIFY stationsChanged)
    Q_PROPERTY(QAbstractItemModel *stationTiles READ stationTiles CONSTANT)
    Q_PROPERTY(bool allStationsSelected READ allStationsSelected NOTIFY stationsChanged)
    Q_PROPERTY(bool showsDashHint READ showsDashHint NOTIFY stationsChanged)
    Q_PROPERTY(bool noStation READ noStation NOTIFY stationsChanged)
    // The edited station selection, in the order chosen.
    Q_PROPERTY(QStringList editedGroups READ editedGroups NOTIFY stationsChanged)
    Q_PROPERTY(QAbstractItemModel *visibleStatusTiles READ visibleStatusTiles CONSTANT)
    Q_PROPERTY(QAbstractItemModel *recallTiles READ recallTiles CONSTANT)
    Q_PROPERTY(bool visibleStatusesEmpty READ visibleStatusesEmpty NOTIFY draftChanged)
    Q_PROPERTY(bool recallableEmpty READ recallableEmpty NOTIFY draftChanged)

    // Appearance. The slider positions are the edited values held within the
    // sliders' ranges.
    Q_PROPERTY(double scaleValue READ scaleValue NOTIFY lookChanged)
    Q_PROPERTY(double dishScaleValue READ dishScaleValue NOTIFY lookChanged)
    Q_PROPERTY(QString scaleLabel READ scaleLabel NOTIFY lookChanged)
    Q_PROPERTY(QString dishScaleLabel READ dishScaleLabel NOTIFY lookChanged)
    Q_PROPERTY(bool fullscreen READ isFullscreen NOTIFY liveChanged)
    Q_PROPERTY(QString language READ language NOTIFY liveChanged)
    // 0 system, 1 light, 2 dark.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY liveChanged)
    // The edited alert sounds.
    Q_PROPERTY(QAbstractItemModel *soundRows READ soundRows CONSTANT)
    // The edited status marks and colour-blind safe palette; Apply stores them.
    Q_PROPERTY(bool statusMarks READ statusMarks NOTIFY appearanceChanged)
    Q_PROPERTY(bool colorBlindSafe READ colorBlindSafe NOTIFY appearanceChanged)
    // The edited screen role ("kitchen", "expo", "customer") and the two
    // role chimes.
    Q_PROPERTY(QString screenRole READ screenRole NOTIFY screenRoleChanged)
    Q_PROPERTY(QAbstractItemModel *chimeRows READ chimeRows CONSTANT)
public:
    static constexpr double kScaleMin = 0.8;
    static constexpr double kScaleMax = 2.2;

    explicit KdsSettingsController(QObject *parent = nullptr);
    ~KdsSettingsController() override;

    bool isOpen() const { return m_open; }
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool isBusy() const { return m_busy; }
    bool canApply() const { return m_open && !m_busy && !m_groups.isEmpty(); }
    QString errorText() const;
    QString footerMessage() const;

    KdsSettingsTileModel *serviceModeTiles() const { return m_serviceModeTiles.get(); }
    KdsSettingsTileModel *detailTiles() const { return m_detailTiles.get(); }
    KdsSettingsTileModel *sortTiles() const { return m_sortTiles.get(); }
    bool serviceModesEmpty() const { return m_draft.serviceModes.isEmpty(); }

    QString stationsStatus() const;
    KdsSettingsTileModel *stationTiles() const { return m_stationTiles.get(); }
    bool allStationsSelected() const;
    bool showsDashHint() const;
    bool noStation() const { return m_groups.isEmpty(); }
    KdsSettingsTileModel *visibleStatusTiles() const { return m_visibleStatusTiles.get(); }
    KdsSettingsTileModel *recallTiles() const { return m_recallTiles.get(); }
    bool visibleStatusesEmpty() const { return m_draft.visibleStatuses.isEmpty(); }
    bool recallableEmpty() const { return m_draft.recallableStatuses.isEmpty(); }

    double scaleValue() const;
    double dishScaleValue() const;
    QString scaleLabel() const;
    QString dishScaleLabel() const;
    bool isFullscreen() const;
    QString language() const;
    int themeMode() const;
    KdsSoundRowModel *soundRows() const { return m_soundRows.get(); }
    bool statusMarks() const { return m_appearance.statusMarks; }
    bool colorBlindSafe() const { return m_appearance.colorBlindSafe; }
    QString screenRole() const { return kdsScreenRoleName(m_role); }
    KdsSoundRowModel *chimeRows() const { return m_chimeRows.get(); }
    KdsScreenRole editedRole() const { return m_role; }
    const KdsChimeSettings &chimes() const { return m_chimes; }

    // The edited copies, for tests.
    const KdsBoardSettings &draft() const { return m_draft; }
    const MenuSettings &look() const { return m_look; }
    const KdsSoundSettings &sound() const { return m_sound; }
    const KdsAppearanceSettings &appearance() const { return m_appearance; }
    const QStringList &editedGroups() const { return m_groups; }
    const QStringList &savedGroups() const { return m_saved; }

    // A fresh state from the current values; the station list is fetched
    // again. Does nothing while the dialog is open.
    Q_INVOKABLE void open();

    Q_INVOKABLE void toggleServiceMode(const QString &name);
    // showPlace, showLabel, showGuestCount, showWaiter, showCustomer or showNote.
    Q_INVOKABLE void toggleDetail(const QString &flag);
    Q_INVOKABLE void setItemSort(const QString &name);
    Q_INVOKABLE void toggleVisibleStatus(const QString &wire);
    Q_INVOKABLE void toggleRecallable(const QString &wire);
    Q_INVOKABLE void toggleStation(const QString &id);
    // ALL: empties a complete selection, else selects every listed station.
    Q_INVOKABLE void tapAllStations();
    Q_INVOKABLE void setScale(double scale);
    Q_INVOKABLE void setDishScale(double dishScale);
    // An alert sound by its value ("newTicket", "urgent", "overdue").
    Q_INVOKABLE void toggleSound(const QString &value);
    Q_INVOKABLE void setSoundVolume(const QString &value, double volume);
    // Plays it once at the edited volume, so the cook hears what Apply keeps.
    Q_INVOKABLE void playSound(const QString &value);

    Q_INVOKABLE void setStatusMarks(bool enabled);
    Q_INVOKABLE void setColorBlindSafe(bool enabled);
    // The screen role, stored by Apply; an unknown name changes nothing.
    Q_INVOKABLE void setScreenRole(const QString &name);
    // A chime by its value ("orderReady", "pickupReady").
    Q_INVOKABLE void toggleChime(const QString &value);
    Q_INVOKABLE void setChimeVolume(const QString &value, double volume);
    Q_INVOKABLE void playChime(const QString &value);

    // Live: take effect and are stored by their holders at once.
    Q_INVOKABLE void setLanguage(const QString &code);
    Q_INVOKABLE void setThemeMode(int mode);
    Q_INVOKABLE void setFullscreen(bool enabled);

    // Default: live settings to uz, light and windowed at once; the draft and
    // the look to their defaults. The station selection stays.
    Q_INVOKABLE void restoreDefaults();
    // Cancel, the cross, Escape, a tap outside, a window close request: puts
    // the live settings back and closes. Ignored while Apply runs.
    Q_INVOKABLE void cancel();
    // Stores what changed, then closes; on a failure puts back what this
    // Apply already stored and stays open with the message.
    Q_INVOKABLE void apply();

    // Removes the value when present, else appends it: re-adding moves it to the end.
    template <typename T>
    static OrderedSet<T> toggled(const OrderedSet<T> &set, const T &value);
    static QStringList toggled(const QStringList &list, const QString &value);
    // Same members, in any order.
    static bool sameMembers(const QStringList &a, const QStringList &b);

Q_SIGNALS:
    void openChanged();
    void tabChanged();
    void busyChanged();
    void canApplyChanged();
    void messageChanged();
    void draftChanged();
    void stationsChanged();
    void statusesChanged();
    void lookChanged();
    void soundChanged();
    void appearanceChanged();
    void liveChanged();
    void screenRoleChanged();
    // The dialog closed, by Cancel or after a successful Apply.
    void closed();

protected:
    void onTextsChanged() override;

private:
    void setBusy(bool busy);
    void setError(bool failed);
    void setDraft(const KdsBoardSettings &draft);
    void setGroups(const QStringList &groups);
    void close();
    void releaseStationList();
    QList<KdsSettingsTile> currentStationTiles() const;
    void refreshDraftTiles();
    void refreshStationTiles();
    void refreshStatusTiles();
    void openRole();
    void refreshChimeRows();

    template <typename T>
    std::shared_ptr<T> holder(const Provider<T> &provider) const;

    bool m_open = false;
    // Tells a late Apply answer from the current opening's.
    quint64 m_opening = 0;
    QString m_tab = QStringLiteral("orders");
    bool m_busy = false;
    bool m_failed = false;

    KdsBoardSettings m_draft;
    MenuSettings m_look;
    KdsSoundSettings m_sound;
    KdsAppearanceSettings m_appearance;
    KdsAppearanceSettings m_entryAppearance;
    QStringList m_saved;
    QStringList m_groups;
    KdsBoardSettings m_entryBoard;
    KdsScreenRole m_role = KdsScreenRole::kitchen;
    KdsChimeSettings m_chimes;
    KdsChimeSettings m_entryChimes;

    HolderLink<KdsGroupsHolder> m_stations;
    HolderLink<KdsDerived<QMap<QString, int>>> m_byGroup;
    HolderLink<KdsDerived<QMap<KitchenItemStatus, int>>> m_byStatus;
    std::unique_ptr<KdsSettingsLivePreview> m_live;

    std::unique_ptr<KdsSettingsTileModel> m_serviceModeTiles;
    std::unique_ptr<KdsSettingsTileModel> m_detailTiles;
    std::unique_ptr<KdsSettingsTileModel> m_sortTiles;
    std::unique_ptr<KdsSettingsTileModel> m_stationTiles;
    std::unique_ptr<KdsSettingsTileModel> m_visibleStatusTiles;
    std::unique_ptr<KdsSettingsTileModel> m_recallTiles;
    std::unique_ptr<KdsSoundRowModel> m_soundRows;
    std::unique_ptr<KdsSoundRowModel> m_chimeRows;
};

template <typename T>
OrderedSet<T> KdsSettingsController::toggled(const OrderedSet<T> &set, const T &value)
{
    OrderedSet<T> next;
    for (const T &member : set)
        if (!(member == value))
            next.insert(member);
    if (!set.contains(value))
        next.insert(value);
    return next;
}
