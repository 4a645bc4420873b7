#pragma once

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include "features/kds/presentation/store/KdsBumpRecord.h"
#include "features/kds/presentation/store/KdsIdListModel.h"

#include <QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class KdsBumpHistory;
class TimerHandle;

// One row of the recently done list.
struct KdsRecentRow {
    QString orderId;
    QString title;
    QString timeText;
    bool canRecall = false;
    bool busy = false;

    bool operator==(const KdsRecentRow &) const = default;
};

class KdsRecentModel : public KdsIdListModel<KdsRecentRow> {
    Q_OBJECT
public:
    enum Role { OrderIdRole = Qt::UserRole + 1, TitleRole, TimeTextRole, CanRecallRole, BusyRole };
    using KdsIdListModel::KdsIdListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void set(const QList<KdsRecentRow> &rows) { apply(rows); }

protected:
    QString rowId(const KdsRecentRow &row) const override { return row.orderId; }
};

// The undo bar under the board and the recently done list. The bar shows the
// latest bump for a few seconds with UNDO; the list keeps the session's last
// bumps with Recall. Both recall to the status the ticket had before.
class KdsUndoController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY barChanged)
    Q_PROPERTY(QString barText READ barText NOTIFY barChanged)
    // UNDO is offered: the board settings allow stepping this ticket back.
    Q_PROPERTY(bool barCanUndo READ barCanUndo NOTIFY barChanged)
    Q_PROPERTY(QString barOrderId READ barOrderId NOTIFY barChanged)
    Q_PROPERTY(QAbstractItemModel *recent READ recent CONSTANT)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY recentChanged)
public:
    static constexpr std::chrono::milliseconds kBarDuration{8'000};

    explicit KdsUndoController(QObject *parent = nullptr);
    ~KdsUndoController() override;

    bool barVisible() const { return m_bar.has_value(); }
    QString barText() const;
    bool barCanUndo() const;
    QString barOrderId() const { return m_bar ? m_bar->orderId : QString(); }
    QAbstractItemModel *recent() const;
    int recentCount() const;

    // Recalls the ticket the bar shows and hides the bar; nothing when no bar
    // is shown or its ticket may not be stepped back.
    Q_INVOKABLE void undoLastBump();
    // Recall from the recently done list.
    Q_INVOKABLE void recall(const QString &orderId);
    Q_INVOKABLE void dismissBar();

    // "#12 → Ready": which ticket went where, in the current language.
    static QString movedText(const KdsBumpRecord &record);

Q_SIGNALS:
    void barChanged();
    void recentChanged();

protected:
    void onBoardChanged() override;
    void onTextsChanged() override;

private:
    void showBar(const KdsBumpRecord &record);
    void refreshRows();

    HolderLink<KdsBumpHistory> m_history;
    std::unique_ptr<KdsRecentModel> m_model;
    std::optional<KdsBumpRecord> m_bar;
    std::unique_ptr<TimerHandle> m_barTimer;
};
