#pragma once

#include "KdsBoardViewController.h"

#include "features/kds/domain/entities/OrderEntity.h"

#include <QColor>
#include <QDateTime>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Everything one ticket card draws, computed from the board state, the board
// settings and the clock. The card view only lays these values out. A clock
// tick touches the timer text and the band colour only; the rest changes
// only when the ticket, the settings or the language change.
class KdsTicketCard : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString orderId READ orderId WRITE setOrderId NOTIFY orderIdChanged)
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)

    Q_PROPERTY(bool present READ present NOTIFY contentChanged)
    Q_PROPERTY(int orderNumber READ orderNumber NOTIFY contentChanged)
    Q_PROPERTY(QString numberText READ numberText NOTIFY contentChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY contentChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY contentChanged)
    Q_PROPERTY(bool paid READ paid NOTIFY contentChanged)
    // "newOrder", "cooking", "ready", "cancelled".
    Q_PROPERTY(QString status READ status NOTIFY contentChanged)
    // Icon names: "delivery_dining", "takeout_dining", "restaurant".
    Q_PROPERTY(QString serviceIcon READ serviceIcon NOTIFY contentChanged)
    // Empty for the display's own orders.
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY contentChanged)
    Q_PROPERTY(QString metaText READ metaText NOTIFY contentChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY contentChanged)
    Q_PROPERTY(QString waiterText READ waiterText NOTIFY contentChanged)
    Q_PROPERTY(bool hasMetaRow READ hasMetaRow NOTIFY contentChanged)
    Q_PROPERTY(QString stopReason READ stopReason NOTIFY contentChanged)
    Q_PROPERTY(QString note READ note NOTIFY contentChanged)
    Q_PROPERTY(int addedCount READ addedCount NOTIFY contentChanged)
    Q_PROPERTY(QString addedText READ addedText NOTIFY contentChanged)
    // One entry per block: {combo, comboId, title, lines: [line]}; a line is
    // {id, name, qty, qtyColor, status, struck, tags, note, modifiers, foreign,
    // busy, tappable}; status is the line's wire text.
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY blocksChanged)
    // Live cancellations: {id, text, reason}.
    Q_PROPERTY(QVariantList cancellations READ cancellations NOTIFY blocksChanged)
    // "serve", "acknowledgeStop", "paidHint", "frozenHint" or "".
    Q_PROPERTY(QString footer READ footer NOTIFY contentChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY contentChanged)

    Q_PROPERTY(QString timerText READ timerText NOTIFY tickChanged)
    Q_PROPERTY(QColor bandColor READ bandColor NOTIFY tickChanged)
    // What the band's colour says: "normal", "warning", "late", "done" or
    // "stop"; the view colours the band from the palette in force by it.
    Q_PROPERTY(QString bandTone READ bandTone NOTIFY tickChanged)
public:
    explicit KdsTicketCard(QObject *parent = nullptr);

    QString orderId() const { return m_orderId; }
    void setOrderId(const QString &orderId);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);

    bool present() const { return m_order.has_value(); }
    int orderNumber() const { return m_order ? m_order->orderNumber : 0; }
    QString numberText() const { return QStringLiteral("#%1").arg(orderNumber()); }
    bool complete() const { return m_order && m_order->isScreenComplete(); }
    bool frozen() const { return m_order && m_order->frozen; }
    bool paid() const { return m_order && m_order->paid; }
    QString status() const;
    QString serviceIcon() const;
    QString sourceLabel() const;
    QString metaText() const;
    QString progressText() const;
    QString waiterText() const;
    bool hasMetaRow() const;
    QString stopReason() const;
    QString note() const;
    int addedCount() const { return m_addedCount; }
    QString addedText() const;
    QVariantList blocks() const { return m_blocks; }
    QVariantList cancellations() const { return m_cancellations; }
    QString footer() const;
    QString footerText() const;
    QString timerText() const { return m_timerText; }
    QColor bandColor() const { return m_bandColor; }
    QString bandTone() const { return m_bandTone; }

    // Footer button: serve (bump) or acknowledge the stop.
    Q_INVOKABLE void runFooterAction();
    Q_INVOKABLE void acknowledgeCancellation(const QString &cancellationId);
    // What a status chosen in the ticket picker means: "new", "cooking", "done",
    // "cancel", or "" when nothing is to be done (the ticket's own status,
    // unless it is frozen or paid, or the ticket is gone).
    Q_INVOKABLE QString menuWordFor(const QString &statusName) const;
    // Applies a menu word; "cancel" only asks for the confirmation.
    Q_INVOKABLE void menuSelected(const QString &word);
    // The cook confirmed the cancellation.
    Q_INVOKABLE void confirmCancel();

Q_SIGNALS:
    void orderIdChanged();
    void nowChanged();
    void contentChanged();
    void blocksChanged();
    void tickChanged();
    void cancelConfirmationRequested();

protected:
    void onBoardChanged() override;
    void onSettingsChanged() override;
    void onTextsChanged() override;

private:
    void recompute(bool force);
    void noteTiming(const std::optional<OrderEntity> &before);
    void updateTick();
    int targetMinutes() const;

    QString m_orderId;
    QDateTime m_now;
    std::optional<OrderEntity> m_order;
    QList<OrderItemEntity> m_visible;
    int m_addedCount = 0;
    std::pair<int, int> m_progress{0, 0};
    QStringList m_busy;
    QVariantList m_blocks;
    QVariantList m_cancellations;
    QString m_timerText;
    QColor m_bandColor;
    QString m_bandTone = QStringLiteral("normal");
    bool m_timingWatched = false;
};
