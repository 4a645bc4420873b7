#pragma once

#include "KdsSettingsTileModel.h"

#include "features/kds/domain/entities/KdsEnums.h"
#include "features/preferences/KdsBoardSettings.h"
#include "features/preferences/KdsSoundSettings.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

// The tiles of the settings dialog: what each shows for the edited copies,
// and which setting a tapped tile's value names.
class KdsSettingsTiles {
public:
    // Order management.
    static QList<KdsSettingsTile> serviceModes(const KdsBoardSettings &draft);
    static QList<KdsSettingsTile> details(const KdsBoardSettings &draft);
    static QList<KdsSettingsTile> sorts(const KdsBoardSettings &draft);

    // Stations & statuses. stations as the server lists them; counts by
    // station, shown only for the stations applied (saved); edited: the
    // selection being edited.
    static QList<KdsSettingsTile> stations(const QList<QJsonObject> &stations, const QMap<QString, int> &counts,
                                 const QStringList &saved, const QStringList &edited);
    static bool allSelected(const QList<KdsSettingsTile> &tiles);
    // A tile for a station not applied yet: its count shows a dash.
    static bool anyUnapplied(const QList<KdsSettingsTile> &tiles, const QStringList &saved);
    static QList<KdsSettingsTile> visibleStatuses(const KdsBoardSettings &draft, const QMap<KitchenItemStatus, int> &counts);
    static QList<KdsSettingsTile> recalls(const KdsBoardSettings &draft);

    // Appearance: the alert sounds.
    static QList<KdsSoundRow> sounds(const KdsSoundSettings &sound);

    // A tapped tile's value back to what it stands for; nothing for a value
    // no tile has.
    static std::optional<OrderType> serviceModeOf(const QString &value);
    static std::optional<KitchenItemStatus> visibleStatusOf(const QString &wireText);
    static std::optional<KitchenItemStatus> recallableOf(const QString &wireText);
    // The draft with that detail flipped.
    static std::optional<KdsBoardSettings> withDetailToggled(const KdsBoardSettings &draft, const QString &flag);
};
