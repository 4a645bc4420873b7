/*
 * Declares the two list models that give QML the board's tickets and, for a card, the lines of one
 * ticket. Both get their row storage from KdsIdListModel and name each row by an id, the order's
 * or the line's. The ticket model is driven by the filtered value it is given; the line model
 * listens to the board and the settings and shows the ticket chosen through orderId.
 */
#pragma once

#include "features/kds/domain/entities/OrderEntity.h"
#include "features/kds/presentation/store/KdsIdListModel.h"

#include <QPointer>
#include <QStringList>

#include <optional>

// Used here only by reference, so declarations are enough.
class KdsBoardSettingsNotifier;
class KdsNotifier;
template <typename T>
class KdsDerived;

// The tickets the board shows (the filtered list), for QML.
class KdsTicketListModel : public KdsIdListModel<OrderEntity> {
    Q_OBJECT
public:
    enum Role {
        // Qt keeps the role values below Qt::UserRole for itself, so a model's own roles start
        // above it.
        IdRole = Qt::UserRole + 1,
        OrderNumberRole,
        StatusRole,
        OrderTypeRole,
        SourceRole,
        CreatedAtRole,
        FiredAtRole,
        LabelRole,
        TableNumberRole,
        PlaceNameRole,
        CustomerNameRole,
        WaiterNameRole,
        GuestCountRole,
        NotesRole,
        FrozenRole,
        PaidRole,
        StopRole,
        StopReasonRole,
        HasStopContentRole,
        LiveCancellationCountRole,
        TotalItemsRole,
        DoneItemsRole,
        IsScreenCompleteRole,
        VersionRole,
    };

    explicit KdsTicketListModel(KdsDerived<QList<OrderEntity>> &filtered, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE QString idAt(int row) const;
    Q_INVOKABLE QStringList ids() const;

protected:
    // The id stays the same while status and counts change, so it names the ticket's row across
    // updates.
    QString rowId(const OrderEntity &row) const override { return row.id; }
};

// One visible line of a ticket with whether a change of it is in flight.
struct KdsLineRowData {
    OrderItemEntity item;
    bool busy = false;
    // Covers the busy flag too, so a row whose flag alone flips differs from the earlier one.
    bool operator==(const KdsLineRowData &) const = default;
};

// The visible lines of one ticket in drawing order, for its card.
class KdsLineListModel : public KdsIdListModel<KdsLineRowData> {
    Q_OBJECT
    Q_PROPERTY(QString orderId READ orderId WRITE setOrderId NOTIFY orderIdChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ProductNameRole,
        ProductIdRole,
        QuantityRole,
        OrderedQuantityRole,
        ReadyQuantityRole,
        StatusRole,
        UnitRole,
        AmountRole,
        FiredWeightRole,
        FiredAtRole,
        RoutingRole,
        GroupIdsRole,
        ComboNameRole,
        ComboInstanceIdRole,
        TakeawayRole,
        NotesRole,
        ModifiersRole,
        BusyRole,
    };

    KdsLineListModel(KdsNotifier &board, KdsBoardSettingsNotifier &settings, QObject *parent = nullptr);

    QString orderId() const { return m_orderId; }
    void setOrderId(const QString &orderId);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void orderIdChanged();

protected:
    QString rowId(const KdsLineRowData &row) const override { return row.item.id; }

private:
    // force skips the comparison with the last build, for changes that don't show in the ticket's
    // lines.
    void update(bool force = false);

    // Neither is owned: both are read during updates and must outlive the model.
    KdsNotifier &m_board;
    KdsBoardSettingsNotifier &m_settings;
    QString m_orderId;
    // What the rows were built from: a publish that leaves both alone costs a comparison.
    std::optional<QList<OrderItemEntity>> m_builtFrom;
    // The ids of this ticket's lines that were busy at the last build, in line order.
    QStringList m_builtBusy;
};
