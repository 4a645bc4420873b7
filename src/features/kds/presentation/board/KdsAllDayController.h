#pragma once

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class KdsAllDayModel;
class KdsDerivedBase;
template <typename T>
class KdsDerived;
struct OrderEntity;

// The all-day panel: how many of each dish the tickets on the board still
// need, and which tickets hold the dish the cook tapped. Counted only while
// the panel is open.
class KdsAllDayController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The tapped dish's row key, "" when none.
    Q_PROPERTY(QString highlightKey READ highlightKey NOTIFY highlightChanged)
    // Tickets holding the tapped dish.
    Q_PROPERTY(QStringList highlightedIds READ highlightedIds NOTIFY highlightChanged)
public:
    explicit KdsAllDayController(QObject *parent = nullptr);
    ~KdsAllDayController() override;

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    Q_INVOKABLE void toggle() { setOpen(!m_open); }
    QAbstractItemModel *rows() const;
    int count() const;
    QString highlightKey() const { return m_highlightKey; }
    QStringList highlightedIds() const { return m_highlightedIds; }
    Q_INVOKABLE bool isHighlighted(const QString &orderId) const { return m_highlightedIds.contains(orderId); }
    // A tap on a dish: highlights its tickets; a second tap clears.
    Q_INVOKABLE void toggleHighlight(const QString &key);

Q_SIGNALS:
    void openChanged();
    void countChanged();
    void highlightChanged();

protected:
    void onStoreChanged() override;

private:
    void recount();

    bool m_open = false;
    std::unique_ptr<KdsAllDayModel> m_model;
    HolderLink<KdsDerived<QList<OrderEntity>>> m_filtered;
    QString m_highlightKey;
    QStringList m_highlightedIds;
};
