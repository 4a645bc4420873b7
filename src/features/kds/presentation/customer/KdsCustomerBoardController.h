#pragma once

#include "core/providers/AppContainer.h"
#include "core/providers/HolderLink.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class KdsClock;
class KdsNotifier;
class TimerHandle;
template <typename T>
class KdsDerived;
struct OrderEntity;

// The board facing guests: the order numbers being prepared and those ready
// to collect, from the same feed as the kitchen. The newest ready number is
// highlighted for a few seconds and chimes; a number leaves when its ticket
// is served (it leaves the feed). Nothing here changes a ticket. Leaving the
// board takes a cook's PIN, checked with the server as at sign-in.
class KdsCustomerBoardController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Each {id, number}: preparing in the board's order; ready newest first.
    Q_PROPERTY(QVariantList preparing READ preparing NOTIFY numbersChanged)
    Q_PROPERTY(QVariantList ready READ ready NOTIFY numbersChanged)
    // The order id of the number highlighted now, or "".
    Q_PROPERTY(QString highlightedId READ highlightedId NOTIFY highlightChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY healthChanged)
    Q_PROPERTY(QString staleText READ staleText NOTIFY healthChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY healthChanged)
    // The PIN check that leaves the board.
    Q_PROPERTY(bool pinBusy READ pinBusy NOTIFY pinChanged)
    Q_PROPERTY(QString pinError READ pinError NOTIFY pinChanged)
public:
    static constexpr std::chrono::milliseconds kHighlightFor{8'000};

    explicit KdsCustomerBoardController(QObject *parent = nullptr);
    ~KdsCustomerBoardController() override;

    // For tests: work on this container now.
    void attach(AppContainer *container);
    void classBegin() override {}
    void componentComplete() override;

    QVariantList preparing() const { return m_preparing; }
    QVariantList ready() const { return m_ready; }
    QString highlightedId() const { return m_highlighted; }
    bool stale() const { return m_stale; }
    QString staleText() const;
    bool loaded() const;
    bool pinBusy() const { return m_pinBusy; }
    QString pinError() const { return m_pinError; }

    // Checks a cook's PIN; unlocked() when the server accepts it, else pinError.
    Q_INVOKABLE void verifyPin(const QString &pin);
    Q_INVOKABLE void clearPinError();

Q_SIGNALS:
    void numbersChanged();
    void highlightChanged();
    void healthChanged();
    void pinChanged();
    void unlocked();

private:
    void bind(AppContainer *container);
    void follow();
    void rebuild();
    void tick(const QDateTime &now);
    void highlight(const QString &orderId);

    QPointer<AppContainer> m_container;
    HolderLink<KdsNotifier> m_store;
    HolderLink<KdsDerived<QList<OrderEntity>>> m_filtered;
    HolderLink<KdsClock> m_clock;

    QVariantList m_preparing;
    QVariantList m_ready;
    // When each ready ticket was first seen ready, to show the newest first.
    QHash<QString, quint64> m_readySince;
    quint64 m_readySeq = 0;
    bool m_seeded = false;
    QString m_highlighted;
    std::unique_ptr<TimerHandle> m_highlightTimer;
    bool m_stale = false;
    bool m_pinBusy = false;
    QString m_pinError;
    quint64 m_pinCheck = 0;
};
