/*
 * Builds the light and dark sets of the kitchen screens' additional colours. A helper fills the
 * roles that do not vary; each accessor then adds its brightness and the roles that do, once,
 * while its static is initialised. A role assigned in neither place would stay an invalid QColor,
 * so a new one belongs in the helper or in both accessors.
 */
#include "KdsColorTokens.h"

namespace {

// QColor(QRgb) drops the alpha; several roles are translucent.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The roles that look the same in both themes; the sets below add the rest.
KdsColorTokens common()
{
    // Returned by value, so each set changes its own copy.
    KdsColorTokens t;
    t.success = argb(0xFF16A34A);
    t.disabledFill = argb(0xFFE2E8F0);
    t.disabledContent = argb(0xFF94A3B8);
    t.emptyStateIcon = argb(0xFF94A3B8);
    // The top byte is the alpha: 0x99 is 153 of 255, black at 60 %.
    t.scrim = argb(0x99000000);
    t.techCardScrim = argb(0x80000000);

    t.chromeTextDim = argb(0xB3FFFFFF);
    t.chromePressed = argb(0x33FFFFFF);
    // White at about 12 % (31 of 255), rising to about 25 % (64 of 255) when pressed.
    t.stripToggle = argb(0x1FFFFFFF);
    t.stripTogglePressed = argb(0x40FFFFFF);
    t.undoAction = argb(0xFFFBBF24);

    t.allDayCount = argb(0xFF2563EB);

    t.ticketHighlight = argb(0xFFF59E0B);
    t.ticketAction = argb(0xFF475569);
    t.comboBar = argb(0xFF94A3B8);
    t.lineForeign = argb(0xFF94A3B8);

    t.controlFill = argb(0xFFFFFFFF);
    t.controlOutline = argb(0xFFCBD5E1);
    t.controlPressShade = argb(0xFF0F172A);
    t.tileContent = argb(0xFF0F172A);
    t.tileNeutralContent = argb(0xFF334155);
    t.tileSelectedFill = argb(0xFFDCFCE7);
    t.tileSelectedContent = argb(0xFF166534);
    t.tileInertFill = argb(0xFFF8FAFC);
    t.tileInertIcon = argb(0xFFCBD5E1);
    t.tileChosen = argb(0xFFA7F3D0);

    t.dialogOutline = argb(0xFF334155);
    t.dialogPressed = argb(0x1AFFFFFF);
    t.dialogAction = argb(0xFFE2E8F0);
    t.dialogActionDisabled = argb(0xFF64748B);
    t.dialogButtonOutline = argb(0xFF64748B);
    t.dialogHint = argb(0xFF94A3B8);
    t.dialogWarning = argb(0xFFF87171);
    t.pickerRungText = argb(0xFF111827);
    t.pickerRungReason = argb(0xFF64748B);
    t.pickerRungCurrentOutline = argb(0xFF2F855A);
    t.pickerRungDivider = argb(0xFF475569);
    t.pickerChip = argb(0x33FFFFFF);
    t.settingsTabText = argb(0xFFCBD5E1);
    t.settingsTabOutline = argb(0xFF475569);

    t.dashboardHeader = argb(0xFF334155);
    t.dashboardDishesHeader = argb(0xFF2563EB);
    t.dashboardSince = argb(0xE6FFFFFF);
    t.fabShadow = argb(0x33000000);

    t.entryStrip = argb(0xFF0B1120);
    return t;
}

} // namespace

const KdsColorTokens &KdsColorTokens::light()
{
    // The lambda lets the set be filled step by step and still end up const; it runs on the first
    // call only.
    static const KdsColorTokens tokens = [] {
        KdsColorTokens t = common();
        t.brightness = Brightness::Light;
        t.alertStrip = argb(0xFFFEF2F2);
        // Reads a value that common() has already filled in. Light uses the same blue for fill and
        // text.
        t.allDayCountText = t.allDayCount;
        t.lineTimer = argb(0xFF475569);
        t.pickerAddedText = argb(KdsColors::amberBrown);
        t.dashboardNewCount = argb(0xFF475569);
        t.dashboardCookingCount = argb(KdsColors::amberBrown);
        t.dashboardReadyCount = t.success;
        t.dashboardDishCount = t.dashboardDishesHeader;
        return t;
    }();
    return tokens;
}

// On the dark canvas the saturated tones turn lighter so that text still reads.
const KdsColorTokens &KdsColorTokens::dark()
{
    // The first call also builds AppColorTokens::dark() if nothing has yet. That set needs nothing
    // from here, so the two initialisers cannot wait on each other.
    static const KdsColorTokens tokens = [] {
        KdsColorTokens t = common();
        t.brightness = Brightness::Dark;
        t.alertStrip = argb(0xFF3B1212);
        // Only the text turns paler; the fill, allDayCount, keeps the blue from common().
        t.allDayCountText = argb(0xFF93C5FD);
        // Slate would not read on the dark canvas.
        t.lineTimer = AppColorTokens::dark().textSecondary;
        t.pickerAddedText = argb(0xFFFBBF24);
        t.dashboardNewCount = argb(0xFFCBD5E1);
        t.dashboardCookingCount = argb(0xFFF6AD55);
        t.dashboardReadyCount = argb(0xFF4ADE80);
        t.dashboardDishCount = argb(0xFF60A5FA);
        return t;
    }();
    return tokens;
}
