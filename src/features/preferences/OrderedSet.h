#pragma once

#include <QList>

#include <initializer_list>

// A set that keeps insertion order: the first occurrence wins, later
// duplicates are ignored. Its order is the order in which it is stored.
template <typename T>
class OrderedSet {
public:
    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> values)
    {
        for (const T &v : values)
            insert(v);
    }
    template <typename Range>
    static OrderedSet from(const Range &values)
    {
        OrderedSet set;
        for (const auto &v : values)
            set.insert(v);
        return set;
    }

    // Whether the value was new.
    bool insert(const T &value)
    {
        if (m_values.contains(value))
            return false;
        m_values.append(value);
        return true;
    }
    bool contains(const T &value) const { return m_values.contains(value); }
    bool isEmpty() const { return m_values.isEmpty(); }
    qsizetype size() const { return m_values.size(); }
    const QList<T> &values() const { return m_values; }
    auto begin() const { return m_values.cbegin(); }
    auto end() const { return m_values.cend(); }

    // Same members in the same order.
    bool operator==(const OrderedSet &other) const { return m_values == other.m_values; }

private:
    QList<T> m_values;
};
