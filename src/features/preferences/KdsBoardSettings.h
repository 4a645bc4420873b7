#pragma once

#include "core/async/Futures.h"
#include "core/providers/AppContainer.h"
#include "features/kds/domain/entities/KdsEnums.h"
#include "features/preferences/OrderedJson.h"
#include "features/preferences/OrderedSet.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <array>
#include <optional>

class PreferenceStore;

// How the lines inside one ticket are ordered.
enum class KdsItemSort { firedAt, name, status };
inline constexpr std::array kAllKdsItemSorts{KdsItemSort::firedAt, KdsItemSort::name, KdsItemSort::status};

// "firedAt", "name", "status".
QString name(KdsItemSort value);
// Exact, case-sensitive match of a member name.
std::optional<KdsItemSort> kdsItemSortFromName(const QString &text);

// A stored show flag that holds something other than a boolean.
class KdsBoardSettingsFormatError : public KdsException {
public:
    using KdsException::KdsException;
    KDS_EXCEPTION(KdsBoardSettingsFormatError)
};

// What the kitchen board shows and what a station may step back. Belongs to
// the display, not to the cook: it survives sign-out and the server never
// sees it. There is deliberately no field-wise equality.
class KdsBoardSettings {
    Q_GADGET
    Q_PROPERTY(QStringList serviceModes READ serviceModeNames)
    Q_PROPERTY(QStringList visibleStatuses READ visibleStatusWires)
    Q_PROPERTY(QStringList recallableStatuses READ recallableStatusWires)
    Q_PROPERTY(bool showPlace MEMBER showPlace)
    Q_PROPERTY(bool showLabel MEMBER showLabel)
    Q_PROPERTY(bool showGuestCount MEMBER showGuestCount)
    Q_PROPERTY(bool showWaiter MEMBER showWaiter)
    Q_PROPERTY(bool showNote MEMBER showNote)
    Q_PROPERTY(bool showCustomer MEMBER showCustomer)
    Q_PROPERTY(QString itemSort READ itemSortName)
public:
    static inline const QString storageKey = QStringLiteral("kds.board.settings.v1");

    OrderedSet<OrderType> serviceModes{OrderType::dineIn, OrderType::takeaway, OrderType::delivery};
    OrderedSet<KitchenItemStatus> visibleStatuses{KitchenItemStatus::pending, KitchenItemStatus::cooking,
                                                  KitchenItemStatus::ready};
    OrderedSet<KitchenItemStatus> recallableStatuses{KitchenItemStatus::cooking, KitchenItemStatus::ready};
    bool showPlace = true;
    bool showLabel = true;
    bool showGuestCount = true;
    bool showWaiter = true;
    bool showNote = true;
    bool showCustomer = false;
    KdsItemSort itemSort = KdsItemSort::firedAt;

    // The one default record every fallback gives.
    static const KdsBoardSettings &defaults();

    // Accepts partial and foreign content; throws KdsBoardSettingsFormatError
    // only when a show flag is neither a boolean, null nor missing.
    static KdsBoardSettings fromMap(const QJsonObject &map);
    // The stored text as the loader reads it: no text, bad JSON, no object or a
    // bad show flag all give the defaults.
    static KdsBoardSettings fromStoredText(const std::optional<QString> &text);

    QJsonObject toMap() const;
    // toMap() as JSON text with the members in declaration order.
    QString toJson() const;

    struct Changes {
        std::optional<OrderedSet<OrderType>> serviceModes = std::nullopt;
        std::optional<OrderedSet<KitchenItemStatus>> visibleStatuses = std::nullopt;
        std::optional<OrderedSet<KitchenItemStatus>> recallableStatuses = std::nullopt;
        std::optional<bool> showPlace = std::nullopt;
        std::optional<bool> showLabel = std::nullopt;
        std::optional<bool> showGuestCount = std::nullopt;
        std::optional<bool> showWaiter = std::nullopt;
        std::optional<bool> showNote = std::nullopt;
        std::optional<bool> showCustomer = std::nullopt;
        std::optional<KdsItemSort> itemSort = std::nullopt;
    };
    KdsBoardSettings copyWith(const Changes &changes) const;

    // An empty set shows everything.
    bool showsOrderType(OrderType type) const;
    bool showsStatus(KitchenItemStatus status) const;
    // One backward step from status: never from pending.
    bool canRevertFrom(KitchenItemStatus status) const;

    QStringList serviceModeNames() const;
    QStringList visibleStatusWires() const;
    QStringList recallableStatusWires() const;
    QString itemSortName() const { return name(itemSort); }

private:
    OrderedJsonMembers orderedMembers() const;
};

// The board settings holder: publishes the record and keeps it in the store.
class KdsBoardSettingsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(KdsBoardSettings settings READ settings NOTIFY settingsChanged)
public:
    // Builds: the stored record, or the defaults when it cannot be read.
    explicit KdsBoardSettingsNotifier(PreferenceStore &store, QObject *parent = nullptr);

    const KdsBoardSettings &settings() const { return m_settings; }

    // Publishes at once, then completes when the store has written the record;
    // a failed write fails the returned future and the new record stays.
    QFuture<void> update(const KdsBoardSettings &settings);

Q_SIGNALS:
    void settingsChanged();

private:
    PreferenceStore &m_store;
    KdsBoardSettings m_settings;
};

// Lives for the whole run.
extern const Provider<KdsBoardSettingsNotifier> kdsBoardSettingsProvider;
