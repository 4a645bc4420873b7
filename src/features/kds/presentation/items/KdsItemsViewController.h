#pragma once

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include "KdsLineFeedModel.h"

#include "features/kds/domain/entities/KdsTargets.h"
#include "features/kds/domain/entities/OrderEntity.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class KdsClock;
template <typename T>
class KdsDerived;

// The board's items section: every line of the board's tickets in one list,
// oldest fire time first, for a cook who works line by line. Rows are kept
// by their key, so a refresh that changes nothing touches no row, and the
// clock changes timer texts only. A tap moves a line one step on; a long
// press asks the board to open the line status picker.
class KdsItemsViewController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    // "connecting", "failed", "empty" or "rows".
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    // Layout input and output, in device-independent pixels.
    Q_PROPERTY(double listWidth READ listWidth WRITE setListWidth NOTIFY metricsChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY metricsChanged)
    Q_PROPERTY(double ticketColumnWidth READ ticketColumnWidth NOTIFY metricsChanged)
    Q_PROPERTY(double minRowHeight READ minRowHeight NOTIFY metricsChanged)
public:
    explicit KdsItemsViewController(QObject *parent = nullptr);
    ~KdsItemsViewController() override;

    QAbstractItemModel *rows() const;
    const KdsLineFeedModel &feed() const { return *m_model; }
    QString body() const;

    double listWidth() const { return m_listWidth; }
    void setListWidth(double width);
    double scale() const { return m_scale; }
    void setScale(double scale);
    double ticketColumnWidth() const;
    double minRowHeight() const { return 34 * m_scale; }

    // A tap on a row: waiting → cooking → ready; nothing for a ready line, a
    // line of another station or one with a change in flight.
    Q_INVOKABLE void tap(const QString &key);
    // A long press on a row: openRequested for the lines a tap would move.
    Q_INVOKABLE void longPress(const QString &key);
    // The retry button of the failed state: a visible refresh.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void bodyChanged();
    void metricsChanged();
    // The board opens the line status picker for this line of this ticket.
    void openRequested(const QString &orderId, const QString &lineId);

protected:
    void onStoreChanged() override;
    void onBoardChanged() override;
    void onSettingsChanged() override;
    void onTextsChanged() override;

private:
    void rebuild(bool force);
    void tick(const QDateTime &now);
    void updateBody();
    const KdsLineFeedEntry *actionable(const QString &key) const;

    std::unique_ptr<KdsLineFeedModel> m_model;
    HolderLink<KdsDerived<QList<OrderEntity>>> m_filtered;
    HolderLink<KdsClock> m_clock;
    QDateTime m_now;
    QString m_body;
    double m_listWidth = 0;
    double m_scale = 1.0;

    // What the rows were last built from: a publish that leaves all of it
    // alone costs a few comparisons.
    QList<OrderEntity> m_builtOrders;
    QStringList m_builtBusy;
    KdsTargetsDto m_builtTargets;
    std::chrono::microseconds m_builtSkew{0};
    QString m_builtSettings;
};
