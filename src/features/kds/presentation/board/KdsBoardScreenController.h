#pragma once

#include "core/providers/HolderLink.h"

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include "features/kds/domain/entities/OrderEntity.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class KdsBoardCardModel;
class QQuickItem;
class KdsClock;
class KdsSelectionNotifier;
class KdsTicketListModel;
template <typename T>
class KdsDerived;

// The kitchen board: status strip, stale alert, body state, the ticket
// columns, the bottom bar and the selection bar. Cards are delegates of the
// ticket model, placed by the column layout, so a refresh re-creates no card
// whose ticket is still on the board.
class KdsBoardScreenController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *tickets READ tickets NOTIFY ticketsChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY timeTextChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY healthChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY healthChanged)
    Q_PROPERTY(QString staleText READ staleText NOTIFY healthChanged)
    // "connecting", "failed", "empty" or "board".
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    // "orders" or "items"; the settings cell never becomes current.
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)

    // Layout input and output, in device-independent pixels.
    Q_PROPERTY(double boardWidth READ boardWidth WRITE setBoardWidth NOTIFY layoutChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double inset READ inset NOTIFY layoutChanged)
    Q_PROPERTY(double gap READ gap NOTIFY layoutChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY placementChanged)
    // The part of the board in view (its scroll position and height): cards
    // are built for it and about a screen either side, not for every ticket.
    Q_PROPERTY(double viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)

    Q_PROPERTY(bool selectionActive READ selectionActive NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
public:
    explicit KdsBoardScreenController(QObject *parent = nullptr);
    ~KdsBoardScreenController() override;

    QAbstractItemModel *tickets() const;
    QDateTime now() const { return m_now; }
    QString timeText() const { return m_now.toString(QStringLiteral("HH:mm")); }
    QString dateText() const { return m_now.toString(QStringLiteral("dd.MM.yyyy")); }
    bool stale() const;
    bool connected() const;
    QString staleText() const;
    QString body() const;
    QString section() const { return m_section; }
    void setSection(const QString &section);

    double boardWidth() const { return m_boardWidth; }
    void setBoardWidth(double width);
    double scale() const { return m_scale; }
    void setScale(double scale);
    int columns() const { return m_columns; }
    double inset() const { return m_inset; }
    double gap() const { return m_gap; }
    double columnWidth() const;
    double contentHeight() const { return m_contentHeight; }
    double viewTop() const { return m_viewTop; }
    void setViewTop(double top);
    double viewHeight() const { return m_viewHeight; }
    void setViewHeight(double height);
    // Whether the ticket's card is built now.
    Q_INVOKABLE bool isBuilt(const QString &orderId) const { return m_built.contains(orderId); }

    // Where a card goes: its column and its top, from the heights of the cards
    // above it in that column.
    Q_INVOKABLE int columnOf(const QString &orderId) const;
    Q_INVOKABLE double columnX(int column) const;
    Q_INVOKABLE double xOf(const QString &orderId) const;
    Q_INVOKABLE double yOf(const QString &orderId) const;
    Q_INVOKABLE void setCardHeight(const QString &orderId, double height);
    // Lays a card just built out at once, so that its first height is its
    // real one: its columns and rows otherwise wait for the next frame, and
    // the board would place and build cards by the height of a bare header.
    Q_INVOKABLE void layOutNow(QQuickItem *card) const;
    // The ids in each column, top to bottom.
    Q_INVOKABLE QVariantList columnIds() const;
    const QList<QStringList> &columnLists() const { return m_columnIds; }
    // A card's drawn height, or its estimate until it has been drawn.
    Q_INVOKABLE double heightOf(const QString &orderId) const;

    // The bump-bar numbers of the tickets in view, shown on their cards.
    void setKeyNumbers(const QHash<QString, int> &numbers);

    bool selectionActive() const;
    QStringList selectedIds() const;
    int selectedCount() const { return int(selectedIds().size()); }
    Q_INVOKABLE bool isSelected(const QString &orderId) const;
    Q_INVOKABLE void enterSelection(const QString &orderId);
    Q_INVOKABLE void toggleSelection(const QString &orderId);
    // Picks exactly the tickets the board shows, in their order.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void exitSelection();
    // "cooking", "ready" or "cancelled": leaves selection at once, then sends.
    Q_INVOKABLE void applyBulk(const QString &statusName);

    // Bottom bar height for a screen height, before scaling.
    Q_INVOKABLE double barHeight(double screenHeight) const;
    // The retry button of the failed state: a visible refresh.
    Q_INVOKABLE void retry();
    // A status chosen in the line picker: wire status, -1 for the whole line.
    Q_INVOKABLE void applyLineStatus(const QString &itemId, const QString &orderId, const QString &status,
                                     int units);

    // The tickets of the board in their order.
    QList<OrderEntity> filteredOrders() const;

Q_SIGNALS:
    void ticketsChanged();
    void nowChanged();
    void timeTextChanged();
    void healthChanged();
    void bodyChanged();
    void sectionChanged();
    void layoutChanged();
    void placementChanged();
    void viewChanged();
    void selectionChanged();
    // A new board error, already in the cook's words.
    void errorRaised(const QString &message);
    // Some tickets of a bulk change were refused.
    void bulkPartial(int ok, int total);

protected:
    void onStoreChanged() override;
    void onBoardChanged() override;

private:
    void updateLayout();
    void updatePlacement();
    void updateBuilt();
    // A drawn card's height, or for a ticket without a card its last drawn
    // height moved by as much as its estimate moved since, else the estimate.
    double placedHeight(const QString &orderId, double estimate) const;
    void noteUnbuiltChanges();
    void tick(const QDateTime &now);

    HolderLink<KdsDerived<QList<OrderEntity>>> m_filtered;
    HolderLink<KdsClock> m_clock;
    HolderLink<KdsSelectionNotifier> m_selection;
    std::unique_ptr<KdsTicketListModel> m_model;
    std::unique_ptr<KdsBoardCardModel> m_cards;

    QDateTime m_now;
    bool m_stale = false;
    QString m_body;
    QString m_section = QStringLiteral("orders");
    std::optional<QString> m_lastError;

    double m_boardWidth = 0;
    double m_scale = 1.0;
    int m_columns = 1;
    double m_inset = 10;
    double m_gap = 6;
    QHash<QString, int> m_column;
    QList<QStringList> m_columnIds;
    QHash<QString, double> m_heights;
    QHash<QString, double> m_estimates;
    QHash<QString, double> m_tops;
    double m_contentHeight = 0;
    double m_viewTop = 0;
    double m_viewHeight = 0;
    QSet<QString> m_built;
    QSet<QString> m_inSight; // by the board's places, not the cards'
    double m_builtForTop = 0; // the view's top the built cards were last chosen for
    int m_heading = 0;        // the way the view last moved: 1 down, -1 up
    // The estimate of a ticket when its card was let go.
    QHash<QString, double> m_estimateAtRelease;
    QHash<QString, int> m_notedVersions;
    bool m_building = false;
    bool m_buildAgain = false;
};
