#pragma once

#include "AppColorTokens.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The colours that carry a meaning on the board: a line's status (its
// quantity box, the line feed, the status picker, the settings' swatches) and
// a ticket's band (urgency, done, stopped). Two palettes exist: the standard
// one, and one whose colours stay apart under protanopia, deuteranopia and
// tritanopia; each has a light and a dark set. Every colour carries white
// text.
class KdsStatusColors {
    Q_GADGET
    QML_VALUE_TYPE(kdsStatusColors)
    Q_PROPERTY(QColor waiting MEMBER waiting CONSTANT)
    Q_PROPERTY(QColor cooking MEMBER cooking CONSTANT)
    Q_PROPERTY(QColor ready MEMBER ready CONSTANT)
    Q_PROPERTY(QColor normal MEMBER normal CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor late MEMBER late CONSTANT)
    Q_PROPERTY(QColor done MEMBER done CONSTANT)
    Q_PROPERTY(QColor stop MEMBER stop CONSTANT)
    Q_PROPERTY(bool colorBlindSafe MEMBER colorBlindSafe CONSTANT)
public:
    // Line statuses.
    QColor waiting;
    QColor cooking;
    QColor ready;
    // Ticket bands: urgency, every line done, stopped or cancelled.
    QColor normal;
    QColor warning;
    QColor late;
    QColor done;
    QColor stop;
    bool colorBlindSafe = false;
    Brightness brightness = Brightness::Light;

    // A line status by its wire text ("PENDING", "COOKING", "READY", any
    // letter case); anything else is waiting, as on the wire.
    Q_INVOKABLE QColor ofStatus(const QString &wire) const;
    // A band by its tone: "normal", "warning", "late", "done" or "stop";
    // anything else is normal.
    Q_INVOKABLE QColor ofBand(const QString &tone) const;

    static const KdsStatusColors &standard(Brightness b);
    static const KdsStatusColors &safe(Brightness b);
    static const KdsStatusColors &of(Brightness b, bool colorBlindSafe)
    {
        return colorBlindSafe ? safe(b) : standard(b);
    }

    bool operator==(const KdsStatusColors &) const = default;
};
