#pragma once

#include "core/logging/Log.h"
#include "core/providers/AppContainer.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// The one way an object follows a holder of the container: reading it again
// after the container rebuilt it moves the owner's connections (made by
// connectTo) to the new one. attach() is for a holder that must be there (a
// QML singleton's); follow() for one that may be absent (the board's views
// when no server is stored).
template <typename T>
class HolderLink {
public:
    using ConnectTo = std::function<void(T &)>;

    HolderLink(QObject *owner, AppContainer *container, const Provider<T> &provider, ConnectTo connectTo)
        : m_owner(owner), m_container(container), m_provider(provider), m_connectTo(std::move(connectTo))
    {
    }
    HolderLink(QObject *owner, const Provider<T> &provider, ConnectTo connectTo = {})
        : HolderLink(owner, nullptr, provider, std::move(connectTo))
    {
    }

    // Returns whether the linked holder changed. A holder that cannot be built
    // leaves the previous link and logs why.
    bool attach()
    {
        if (!m_container)
            return false;
        std::shared_ptr<T> holder;
        try {
            holder = m_container->read(m_provider);
        } catch (const KdsException &error) {
            qCWarning(lcApp).noquote() << m_provider.name() << "unavailable:" << error.message();
            return false;
        }
        return link(std::move(holder));
    }

    // Reads the holder from `container`; none (no container, or a holder
    // that cannot be built now) drops the link quietly. Returns whether the
    // linked holder changed.
    bool follow(AppContainer *container)
    {
        m_container = container;
        std::shared_ptr<T> holder;
        if (container) {
            try {
                holder = container->read(m_provider);
            } catch (const KdsException &) {
            }
        }
        return link(std::move(holder));
    }

    T *get() const { return m_holder.get(); }
    const std::shared_ptr<T> &shared() const { return m_holder; }
    explicit operator bool() const { return bool(m_holder); }
    T *operator->() const { return m_holder.get(); }

private:
    bool link(std::shared_ptr<T> holder)
    {
        if (holder == m_holder)
            return false;
        if (m_holder)
            QObject::disconnect(m_holder.get(), nullptr, m_owner, nullptr);
        m_holder = std::move(holder);
        if (m_holder && m_connectTo)
            m_connectTo(*m_holder);
        return true;
    }

    QObject *m_owner;
    QPointer<AppContainer> m_container;
    const Provider<T> &m_provider;
    ConnectTo m_connectTo;
    std::shared_ptr<T> m_holder;
};
