#pragma once

#include "KdsStatusPicker.h"

#include "features/kds/domain/entities/KdsTargets.h"
#include "features/preferences/KdsBoardSettings.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class AppContainer;
class KdsNotifier;
class Scheduler;
class TimerHandle;

// The status picker's state: which ticket and line it shows, the units on the
// quantity pad, and the rungs gated by the board settings in force. It never
// talks to the server; a chosen rung is handed back through lineChosen or
// orderChosen and the opener applies it.
//
// In the application it works on the engine's container: tickets are looked
// up by id in the board store, the settings and the store's clock skew and
// targets are followed while open, and the header ticks once a second.
class KdsStatusPickerController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool linePicker READ isLinePicker NOTIFY openChanged)
    Q_PROPERTY(bool hasTechCard READ hasTechCard NOTIFY openChanged)
    Q_PROPERTY(QString orderId READ orderId NOTIFY openChanged)
    Q_PROPERTY(QString itemId READ itemId NOTIFY openChanged)
    Q_PROPERTY(QString productId READ productId NOTIFY openChanged)
    Q_PROPERTY(QString productName READ productName NOTIFY openChanged)
    // Header band.
    Q_PROPERTY(QColor bandColor READ bandColor NOTIFY clockChanged)
    // What the band's colour says ("normal", "warning", "late", "done",
    // "stop"), for the palette in force.
    Q_PROPERTY(QString bandTone READ bandTone NOTIFY clockChanged)
    Q_PROPERTY(QString elapsedLabel READ elapsedLabel NOTIFY clockChanged)
    Q_PROPERTY(int orderNumber READ orderNumber NOTIFY openChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY openChanged)
    Q_PROPERTY(int guestCount READ guestCount NOTIFY openChanged)
    Q_PROPERTY(QString place READ place NOTIFY openChanged)
    Q_PROPERTY(QString waiterName READ waiterName NOTIFY openChanged)
    // Each row: {id, prefix, color, name, picked, added, addedKey}.
    Q_PROPERTY(QVariantList previewRows READ previewRows NOTIFY openChanged)
    // Each rung: {key, labelKey, gate ("current", "allowed", "locked"), reasonKey, dividerBefore}.
    Q_PROPERTY(QVariantList rungs READ rungs NOTIFY rungsChanged)
    // Quantity pad; units is -1 for the whole line.
    Q_PROPERTY(bool padVisible READ padVisible NOTIFY openChanged)
    Q_PROPERTY(int units READ unitsOrAll NOTIFY unitsChanged)
    Q_PROPERTY(bool canStepDown READ canStepDown NOTIFY unitsChanged)
    Q_PROPERTY(bool canStepUp READ canStepUp NOTIFY unitsChanged)
    // Each cell: {key, value (-1 for All), enabled, selected}.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY unitsChanged)
    // The rung marked from the keyboard, -1 for none.
    Q_PROPERTY(int keyRung READ keyRung NOTIFY keyRungChanged)
public:
    explicit KdsStatusPickerController(QObject *parent = nullptr);
    ~KdsStatusPickerController() override;

    // Work on this container (the engine's, or a test's).
    void attach(AppContainer *container);
    // Without a container: the settings, clock and targets to use.
    void setBoardSettings(const KdsBoardSettings &settings);
    void setScheduler(Scheduler &scheduler);
    void setClockContext(std::chrono::microseconds clockSkew, const KdsTargetsDto &targets);

    void classBegin() override {}
    void componentComplete() override;

    // Snapshots of the ticket and line: later board changes do not reach an
    // open picker.
    void openLine(const OrderEntity &order, const OrderItemEntity &item, bool hasTechCard);
    void openTicket(const OrderEntity &order);
    // By id from the board store; false when the ticket (or, for a line, both
    // the ticket and the line) is not on the board.
    Q_INVOKABLE bool openLineById(const QString &orderId, const QString &itemId, bool hasTechCard);
    Q_INVOKABLE bool openTicketById(const QString &orderId);

    Q_INVOKABLE void stepDown();
    Q_INVOKABLE void stepUp();
    // A grid cell: -1 for All, else a count.
    Q_INVOKABLE void pickCell(int value);
    // A tap on rung index; only an allowed rung closes the picker with its result.
    Q_INVOKABLE bool choose(int index);
    // Cancel or a tap outside: closes with nothing.
    Q_INVOKABLE void dismiss();
    // Arrow keys: the mark moves over the rungs that can be chosen, never
    // past the ends; the first press marks the nearest one past the current
    // status in its direction.
    Q_INVOKABLE void moveKeyRung(int step);
    // Enter: the marked rung, as a tap on it.
    Q_INVOKABLE bool chooseKeyRung() { return choose(m_keyRung); }
    // Runs an action of the key map: arrows mark a rung, Enter chooses it,
    // Esc closes; on the quantity pad, left and right step and 1 to 9 pick
    // a count. False when it means nothing here.
    Q_INVOKABLE bool handle(const QString &action);
    int keyRung() const { return m_keyRung; }

    bool isOpen() const { return m_open; }
    bool isLinePicker() const { return m_item.has_value(); }
    bool hasTechCard() const { return m_hasTechCard; }
    QString orderId() const { return m_order.id; }
    QString itemId() const { return m_item ? m_item->id : QString(); }
    QString productId() const { return m_item ? m_item->productId : QString(); }
    QString productName() const { return m_item ? m_item->productName : QString(); }
    QColor bandColor() const;
    QString bandTone() const;
    QString elapsedLabel() const;
    int orderNumber() const { return m_order.orderNumber; }
    int totalItems() const { return m_order.totalItems(); }
    int guestCount() const { return m_order.guestCount.value_or(0); }
    QString place() const;
    QString waiterName() const { return m_order.waiterName.value_or(QString()); }
    QVariantList previewRows() const;
    QVariantList rungs() const;
    bool padVisible() const { return m_item && KdsQuantityPad::shownFor(*m_item); }
    std::optional<int> units() const { return m_units; }
    int unitsOrAll() const { return m_units.value_or(-1); }
    bool canStepDown() const { return padVisible() && KdsQuantityPad::canStepDown(m_units); }
    bool canStepUp() const { return padVisible() && KdsQuantityPad::canStepUp(m_units, m_item->quantity); }
    QVariantList cells() const;

    QList<KdsLineRung> lineRungs() const;
    QList<KdsOrderRung> orderRungs() const;
    const KdsBoardSettings &boardSettings() const;

Q_SIGNALS:
    void openChanged();
    void clockChanged();
    void rungsChanged();
    void unitsChanged();
    void keyRungChanged();
    // statusWire: "PENDING", "COOKING", "READY"; units -1 for the whole line.
    void lineChosen(const QString &itemId, const QString &orderId, const QString &statusWire, int units);
    // statusName: "newOrder", "cooking", "ready", "cancelled".
    void orderChosen(const QString &orderId, const QString &statusName);
    void dismissed();

private:
    void begin(const OrderEntity &order, std::optional<OrderItemEntity> item, bool hasTechCard);
    void close();
    std::chrono::microseconds clockSkew() const;
    KdsTargetsDto targets() const;
    std::chrono::microseconds elapsed() const;

    QPointer<AppContainer> m_container;
    std::shared_ptr<KdsBoardSettingsNotifier> m_settingsHolder;
    // Followed, not owned: a rebuilt board store ends the link.
    QPointer<KdsNotifier> m_board;
    QMetaObject::Connection m_boardLink;
    std::optional<KdsBoardSettings> m_settings;
    Scheduler *m_scheduler = nullptr;
    std::chrono::microseconds m_skew{0};
    KdsTargetsDto m_targets;
    std::unique_ptr<TimerHandle> m_tick;

    bool m_open = false;
    OrderEntity m_order;
    std::optional<OrderItemEntity> m_item;
    bool m_hasTechCard = false;
    std::optional<int> m_units;
    int m_keyRung = -1;
};
