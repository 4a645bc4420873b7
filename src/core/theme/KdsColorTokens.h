#pragma once

#include "AppColorTokens.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The colours of the kitchen screens beyond the shared roles of
// AppColorTokens, named by what they colour. Exactly two sets exist, light()
// and dark(); a role that looks the same in both themes carries one value in
// both. Red alarms and the brand green are AppColors.error and AppColors.brand.
class KdsColorTokens {
    Q_GADGET
    QML_VALUE_TYPE(kdsColorTokens)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor disabledFill MEMBER disabledFill CONSTANT)
    Q_PROPERTY(QColor disabledContent MEMBER disabledContent CONSTANT)
    Q_PROPERTY(QColor emptyStateIcon MEMBER emptyStateIcon CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor techCardScrim MEMBER techCardScrim CONSTANT)
    Q_PROPERTY(QColor chromeTextDim MEMBER chromeTextDim CONSTANT)
    Q_PROPERTY(QColor chromePressed MEMBER chromePressed CONSTANT)
    Q_PROPERTY(QColor stripToggle MEMBER stripToggle CONSTANT)
    Q_PROPERTY(QColor stripTogglePressed MEMBER stripTogglePressed CONSTANT)
    Q_PROPERTY(QColor undoAction MEMBER undoAction CONSTANT)
    Q_PROPERTY(QColor alertStrip MEMBER alertStrip CONSTANT)
    Q_PROPERTY(QColor allDayCount MEMBER allDayCount CONSTANT)
    Q_PROPERTY(QColor allDayCountText MEMBER allDayCountText CONSTANT)
    Q_PROPERTY(QColor ticketHighlight MEMBER ticketHighlight CONSTANT)
    Q_PROPERTY(QColor ticketAction MEMBER ticketAction CONSTANT)
    Q_PROPERTY(QColor comboBar MEMBER comboBar CONSTANT)
    Q_PROPERTY(QColor lineForeign MEMBER lineForeign CONSTANT)
    Q_PROPERTY(QColor lineTimer MEMBER lineTimer CONSTANT)
    Q_PROPERTY(QColor controlFill MEMBER controlFill CONSTANT)
    Q_PROPERTY(QColor controlOutline MEMBER controlOutline CONSTANT)
    Q_PROPERTY(QColor controlPressShade MEMBER controlPressShade CONSTANT)
    Q_PROPERTY(QColor tileContent MEMBER tileContent CONSTANT)
    Q_PROPERTY(QColor tileNeutralContent MEMBER tileNeutralContent CONSTANT)
    Q_PROPERTY(QColor tileSelectedFill MEMBER tileSelectedFill CONSTANT)
    Q_PROPERTY(QColor tileSelectedContent MEMBER tileSelectedContent CONSTANT)
    Q_PROPERTY(QColor tileInertFill MEMBER tileInertFill CONSTANT)
    Q_PROPERTY(QColor tileInertIcon MEMBER tileInertIcon CONSTANT)
    Q_PROPERTY(QColor tileChosen MEMBER tileChosen CONSTANT)
    Q_PROPERTY(QColor dialogOutline MEMBER dialogOutline CONSTANT)
    Q_PROPERTY(QColor dialogPressed MEMBER dialogPressed CONSTANT)
    Q_PROPERTY(QColor dialogAction MEMBER dialogAction CONSTANT)
    Q_PROPERTY(QColor dialogActionDisabled MEMBER dialogActionDisabled CONSTANT)
    Q_PROPERTY(QColor dialogButtonOutline MEMBER dialogButtonOutline CONSTANT)
    Q_PROPERTY(QColor dialogHint MEMBER dialogHint CONSTANT)
    Q_PROPERTY(QColor dialogWarning MEMBER dialogWarning CONSTANT)
    Q_PROPERTY(QColor pickerRungText MEMBER pickerRungText CONSTANT)
    Q_PROPERTY(QColor pickerRungReason MEMBER pickerRungReason CONSTANT)
    Q_PROPERTY(QColor pickerRungCurrentOutline MEMBER pickerRungCurrentOutline CONSTANT)
    Q_PROPERTY(QColor pickerRungDivider MEMBER pickerRungDivider CONSTANT)
    Q_PROPERTY(QColor pickerChip MEMBER pickerChip CONSTANT)
    Q_PROPERTY(QColor pickerAddedText MEMBER pickerAddedText CONSTANT)
    Q_PROPERTY(QColor settingsTabText MEMBER settingsTabText CONSTANT)
    Q_PROPERTY(QColor settingsTabOutline MEMBER settingsTabOutline CONSTANT)
    Q_PROPERTY(QColor dashboardHeader MEMBER dashboardHeader CONSTANT)
    Q_PROPERTY(QColor dashboardDishesHeader MEMBER dashboardDishesHeader CONSTANT)
    Q_PROPERTY(QColor dashboardSince MEMBER dashboardSince CONSTANT)
    Q_PROPERTY(QColor dashboardNewCount MEMBER dashboardNewCount CONSTANT)
    Q_PROPERTY(QColor dashboardCookingCount MEMBER dashboardCookingCount CONSTANT)
    Q_PROPERTY(QColor dashboardReadyCount MEMBER dashboardReadyCount CONSTANT)
    Q_PROPERTY(QColor dashboardDishCount MEMBER dashboardDishCount CONSTANT)
    Q_PROPERTY(QColor fabShadow MEMBER fabShadow CONSTANT)
    Q_PROPERTY(QColor entryStrip MEMBER entryStrip CONSTANT)
    Q_PROPERTY(bool isDark READ isDark CONSTANT)
public:
    // Shared by several screens.
    QColor success;         // a good state: connected, bumped, ready, picked
    QColor disabledFill;    // a control that cannot act now
    QColor disabledContent; // its label or icon, and an inert tile's
    QColor emptyStateIcon;  // the icon over "nothing here" and "could not load"
    QColor scrim;           // behind the picker and the settings
    QColor techCardScrim;
    // On the dark strip over the board and the undo bar under it.
    QColor chromeTextDim;
    QColor chromePressed; // a flat button held down
    QColor stripToggle;   // the all-day button while its panel is shut
    QColor stripTogglePressed;
    QColor undoAction;
    QColor alertStrip; // the stale-data strip under the dark one
    // All-day panel: a dish's count, filled while cooking, outlined while waiting.
    QColor allDayCount;
    QColor allDayCountText;
    // Tickets and lines.
    QColor ticketHighlight; // a ticket marked from the all-day panel
    QColor ticketAction;    // the footer button that is not an alarm
    QColor comboBar;        // the edge of a set menu's block
    QColor lineForeign;     // a line another station cooks
    QColor lineTimer;
    // The light controls of the dialogs: tiles and status rungs.
    QColor controlFill;
    QColor controlOutline; // also the ring of an unpicked ticket's mark
    QColor controlPressShade;
    QColor tileContent;
    QColor tileNeutralContent;
    QColor tileSelectedFill;
    QColor tileSelectedContent;
    QColor tileInertFill;
    QColor tileInertIcon;
    QColor tileChosen; // a chosen settings tile: fill and outline
    // The dark dialogs (picker, settings).
    QColor dialogOutline; // the box and the lines that part it
    QColor dialogPressed;
    QColor dialogAction; // a flat action's icon and label
    QColor dialogActionDisabled;
    QColor dialogButtonOutline;
    QColor dialogHint;
    QColor dialogWarning;
    QColor pickerRungText;
    QColor pickerRungReason; // why a rung is locked
    QColor pickerRungCurrentOutline;
    QColor pickerRungDivider;
    QColor pickerChip;
    QColor pickerAddedText; // "added" on a line that came after the ticket
    QColor settingsTabText;
    QColor settingsTabOutline;
    // Home dashboard.
    QColor dashboardHeader;
    QColor dashboardDishesHeader;
    QColor dashboardSince;
    QColor dashboardNewCount;
    QColor dashboardCookingCount;
    QColor dashboardReadyCount;
    QColor dashboardDishCount;
    QColor fabShadow;
    // The sign-in screens' strip, laid over the backdrop at a given opacity.
    QColor entryStrip;
    Brightness brightness = Brightness::Light;

    bool isDark() const { return brightness == Brightness::Dark; }

    static const KdsColorTokens &light();
    static const KdsColorTokens &dark();
    static const KdsColorTokens &forBrightness(Brightness b) { return b == Brightness::Dark ? dark() : light(); }

    bool operator==(const KdsColorTokens &) const = default;
};
