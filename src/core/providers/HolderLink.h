#pragma once

#include "core/logging/Log.h"
#include "core/providers/AppContainer.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// Keeps an object (typically a QML singleton) linked to one holder of the
// container: attach() reads it and, when the container has rebuilt it since,
// moves the owner's connections to the new one.
template <typename T>
class HolderLink {
public:
    using ConnectTo = std::function<void(T &)>;

    HolderLink(QObject *owner, AppContainer *container, const Provider<T> &provider, ConnectTo connectTo)
        : m_owner(owner), m_container(container), m_provider(provider), m_connectTo(std::move(connectTo))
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
        if (holder == m_holder)
            return false;
        if (m_holder)
            QObject::disconnect(m_holder.get(), nullptr, m_owner, nullptr);
        m_holder = std::move(holder);
        m_connectTo(*m_holder);
        return true;
    }

    T *get() const { return m_holder.get(); }
    explicit operator bool() const { return bool(m_holder); }
    T *operator->() const { return m_holder.get(); }

private:
    QObject *m_owner;
    QPointer<AppContainer> m_container;
    const Provider<T> &m_provider;
    ConnectTo m_connectTo;
    std::shared_ptr<T> m_holder;
};
