#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

// A list model that takes each new list by id: rows that left are removed,
// new ones inserted, moved ones moved and changed ones signalled one row at a
// time; never a reset. So a card keeps its identity and scroll position, and
// an unchanged list emits nothing at all.
template <typename Row>
class KdsIdListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    const QList<Row> &rows() const { return m_rows; }

protected:
    virtual QString rowId(const Row &row) const = 0;

    void apply(const QList<Row> &incoming)
    {
        // The same id twice would make two rows one card: the first one wins.
        QList<Row> next;
        QSet<QString> nextIds;
        next.reserve(incoming.size());
        for (const Row &row : incoming)
            if (!nextIds.contains(rowId(row))) {
                nextIds.insert(rowId(row));
                next.append(row);
            }

        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (nextIds.contains(rowId(m_rows[i])))
                continue;
            const int last = i;
            while (i > 0 && !nextIds.contains(rowId(m_rows[i - 1])))
                --i;
            beginRemoveRows(QModelIndex(), i, last);
            m_rows.remove(i, last - i + 1);
            endRemoveRows();
        }

        for (int i = 0; i < next.size(); ++i) {
            const QString id = rowId(next[i]);
            if (i >= m_rows.size() || rowId(m_rows[i]) != id) {
                int from = -1;
                for (int k = i + 1; k < m_rows.size(); ++k)
                    if (rowId(m_rows[k]) == id) {
                        from = k;
                        break;
                    }
                if (from < 0) {
                    beginInsertRows(QModelIndex(), i, i);
                    m_rows.insert(i, next[i]);
                    endInsertRows();
                    continue;
                }
                beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
                m_rows.move(from, i);
                endMoveRows();
            }
            if (!(m_rows[i] == next[i])) {
                m_rows[i] = next[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
        }
    }

    // Changes rows in place, for values that move on their own (timers):
    // `change` returns whether it changed a row; one signal covers the changed
    // span and names only `roles`, so views re-read nothing else.
    template <typename Change>
    void changeEach(Change change, const QList<int> &roles)
    {
        int first = -1;
        int last = -1;
        for (int i = 0; i < m_rows.size(); ++i)
            if (change(m_rows[i])) {
                if (first < 0)
                    first = i;
                last = i;
            }
        if (first >= 0)
            Q_EMIT dataChanged(index(first), index(last), roles);
    }

private:
    QList<Row> m_rows;
};
