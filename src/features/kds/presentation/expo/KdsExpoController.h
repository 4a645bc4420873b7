#pragma once

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include <QColor>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class KdsGroupsHolder;

// The expediter's side of the board: for each ticket its stations' progress,
// each line's station, and whether it is all ready; handing a ticket over
// (served), asking first when a station is still cooking; and a chime when a
// ticket becomes all ready. Works only while `active`: the kitchen's board
// carries one that stays idle.
class KdsExpoController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Order id → {allReady, progress: [{id, name, color, hasColor, ready, total, done}],
    // progressText, lines: {lineId: {id, name, color, hasColor}}}.
    Q_PROPERTY(QVariantMap tickets READ tickets NOTIFY ticketsChanged)
public:
    explicit KdsExpoController(QObject *parent = nullptr);
    ~KdsExpoController() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    QVariantMap tickets() const { return m_tickets; }

    // The ticket picker and the bump key: an all-ready ticket is handed over
    // at once (true); any other asks first through confirmRequested (false).
    Q_INVOKABLE bool handOver(const QString &orderId);
    // The cook confirmed handing over a ticket that is not all ready.
    Q_INVOKABLE void confirmHandOver(const QString &orderId);
    // The station names still cooking on a ticket, joined for the question.
    Q_INVOKABLE QString cookingStations(const QString &orderId) const;

Q_SIGNALS:
    void activeChanged();
    void ticketsChanged();
    // Ask before handing over; the texts are in the cook's language.
    void confirmRequested(const QString &orderId, const QString &title, const QString &question);
    // A ticket became all ready (the chime played when the settings let it).
    void becameAllReady(const QString &orderId);

protected:
    void onStoreChanged() override;
    void onBoardChanged() override;
    void onTextsChanged() override;

private:
    struct Station {
        QString name;
        QColor color;
    };
    void rebuild();
    void chime(const QList<QString> &fresh);
    QStringList chosenStations() const;
    Station stationOf(const QString &id) const;

    bool m_active = false;
    QVariantMap m_tickets;
    // All-ready tickets of the last loaded board; empty before it.
    QSet<QString> m_allReady;
    bool m_seeded = false;
    HolderLink<KdsGroupsHolder> m_stations;
};
