#include "KdsStatusColors.h"

#include "features/kds/domain/rules/KdsStatusPalette.h"
#include "features/kds/domain/rules/KdsTicketTiming.h"

namespace {

KdsStatusColors standardSet(Brightness brightness)
{
    // The board's own colours, the same in both themes.
    KdsStatusColors c;
    c.waiting = QColor::fromRgba(kdsStatusPalette(KitchenItemStatus::pending).accent);
    c.cooking = QColor::fromRgba(kdsStatusPalette(KitchenItemStatus::cooking).accent);
    c.ready = QColor::fromRgba(kdsStatusPalette(KitchenItemStatus::ready).accent);
    c.normal = QColor::fromRgba(kdsUrgencyColor(KdsUrgency::normal));
    c.warning = QColor::fromRgba(kdsUrgencyColor(KdsUrgency::warning));
    c.late = QColor::fromRgba(kdsUrgencyColor(KdsUrgency::critical));
    c.done = QColor::fromRgba(kdsBandGreen);
    c.stop = QColor::fromRgba(kdsStopPhase.bandColor);
    c.brightness = brightness;
    return c;
}

// Four hues kept apart in lightness as well as hue, so that each pair
// differs under any of the three colour-vision deficiencies (tst_theme_cvd
// measures it): a vivid blue, a dark gold, a wine red and a teal. Waiting and
// cooking share the blue as in the standard palette; the status marks tell
// them apart. The band carries white text on both canvases, so one set
// serves both themes.
KdsStatusColors safeSet(Brightness brightness)
{
    KdsStatusColors c;
    const QColor blue = QColor::fromRgba(0xFF1133EE);
    const QColor gold = QColor::fromRgba(0xFFAA8800);
    const QColor wine = QColor::fromRgba(0xFF992233);
    const QColor teal = QColor::fromRgba(0xFF009999);
    c.waiting = blue;
    c.cooking = blue;
    c.ready = teal;
    c.normal = blue;
    c.warning = gold;
    c.late = wine;
    c.done = teal;
    c.stop = wine;
    c.colorBlindSafe = true;
    c.brightness = brightness;
    return c;
}

} // namespace

QColor KdsStatusColors::ofStatus(const QString &wire) const
{
    const KitchenItemStatus status = kitchenItemStatusFromWire(wire);
    switch (status) {
    case KitchenItemStatus::ready: return ready;
    case KitchenItemStatus::cooking: return cooking;
    case KitchenItemStatus::pending: break;
    }
    return waiting;
}

QColor KdsStatusColors::ofBand(const QString &tone) const
{
    if (tone == QLatin1String("warning"))
        return warning;
    if (tone == QLatin1String("late"))
        return late;
    if (tone == QLatin1String("done"))
        return done;
    if (tone == QLatin1String("stop"))
        return stop;
    return normal;
}

const KdsStatusColors &KdsStatusColors::standard(Brightness b)
{
    static const KdsStatusColors light = standardSet(Brightness::Light);
    static const KdsStatusColors dark = standardSet(Brightness::Dark);
    return b == Brightness::Dark ? dark : light;
}

const KdsStatusColors &KdsStatusColors::safe(Brightness b)
{
    static const KdsStatusColors light = safeSet(Brightness::Light);
    static const KdsStatusColors dark = safeSet(Brightness::Dark);
    return b == Brightness::Dark ? dark : light;
}
