#pragma once

#include "features/preferences/KdsAppearanceSettings.h"
#include "features/preferences/KdsBoardSettings.h"
#include "features/preferences/KdsScreenRole.h"
#include "features/preferences/KdsSoundSettings.h"
#include "features/preferences/MenuSettings.h"

#include <QFuture>
#include <QPointer>
#include <QStringList>

#include <memory>

class ConnectionConfig;
class KdsBoardViewController;
class KdsWindowMode;

// One Apply of the settings dialog, as a transaction: stores what changed, one
// store after another (the stations, the board settings, the look, the
// sounds, the status marks and palette, the window mode, the chimes, a
// visible refresh when the stations changed, and last the screen role, which
// swaps the whole screen),
// and after a failure puts back what it had already stored, so that the
// dialog's "nothing was changed" is true when the cook reads it.
class KdsSettingsApply : public std::enable_shared_from_this<KdsSettingsApply> {
public:
    // What the dialog holds when Apply is pressed.
    struct Edits {
        QStringList groups;          // the edited station selection
        QStringList saved;           // the selection stored when the dialog opened
        bool stationsChanged = false;
        KdsBoardSettings draft;
        KdsBoardSettings entryBoard; // the board settings when the dialog opened
        MenuSettings look;
        KdsSoundSettings sound;
        KdsAppearanceSettings appearance;
        KdsAppearanceSettings entryAppearance; // when the dialog opened
        KdsScreenRole role = KdsScreenRole::kitchen;
        KdsChimeSettings chimes;
        KdsChimeSettings entryChimes; // the chimes when the dialog opened
    };

    // Stores into the holders of view's container as they are now, and
    // refreshes view's board.
    static std::shared_ptr<KdsSettingsApply> create(KdsBoardViewController &view, Edits edits,
                                                    std::shared_ptr<KdsWindowMode> window);

    // Runs every step in order; fails with the first failure and starts
    // nothing after it.
    QFuture<void> store();
    // After a failed store(): writes back the stations, the board settings and
    // the appearance settings whose writes had begun, to the holders of view's container by then.
    // Failures of these writes are only logged.
    QFuture<void> putBack();

private:
    KdsSettingsApply(KdsBoardViewController &view, Edits edits, std::shared_ptr<KdsWindowMode> window);

    QPointer<KdsBoardViewController> m_view;
    Edits m_edits;
    std::shared_ptr<ConnectionConfig> m_config;
    std::shared_ptr<KdsBoardSettingsNotifier> m_board;
    std::shared_ptr<MenuSettingsNotifier> m_menu;
    std::shared_ptr<KdsSoundSettingsNotifier> m_sound;
    std::shared_ptr<KdsAppearanceSettingsNotifier> m_appearance;
    std::shared_ptr<KdsWindowMode> m_window;
    std::shared_ptr<KdsChimeSettingsNotifier> m_chimes;
    std::shared_ptr<KdsScreenRoleNotifier> m_role;
    // A write changes the store's memory as soon as it starts, whether or not
    // it reaches the disk.
    bool m_groupsTouched = false;
    bool m_boardTouched = false;
    bool m_appearanceTouched = false;
    bool m_chimesTouched = false;
};
