#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QPointF>
#include <QSet>
#include <QString>

// The board's cards for QML: the ticket list, plus where each card goes,
// whether it is picked, its bump-bar number and whether its card is built
// (near the view) as roles. A card binds to
// exactly what it shows, and a change touches only the cards it changes.
class KdsBoardCardModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    enum Role {
        CardXRole = Qt::UserRole + 500,
        CardYRole,
        SelectedRole,
        KeyNumberRole,
        BuiltRole,
        InViewRole,
    };

    explicit KdsBoardCardModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each card's top-left corner, by ticket id.
    void setPlaces(const QHash<QString, QPointF> &places);
    void setSelected(const QSet<QString> &ids);
    // 1 to 9 for the tickets in view while the key cursor shows; none else.
    void setKeyNumbers(const QHash<QString, int> &numbers);
    // The tickets whose cards exist: those in view and about a screen either side.
    void setBuilt(const QSet<QString> &ids);
    // Needed at once (in the view, or near a view jumped to): built in this
    // frame, the others ahead of the view between frames.
    void setInView(const QSet<QString> &ids);

private:
    QString idAt(int row) const;
    // Tells the view about the rows whose value of `role` differs between
    // the two lookups.
    template <typename Lookup>
    void notifyChanged(int role, const Lookup &differs);

    QHash<QString, QPointF> m_places;
    QSet<QString> m_selected;
    QHash<QString, int> m_keyNumbers;
    QSet<QString> m_built;
    QSet<QString> m_inView;
};
