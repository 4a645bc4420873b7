#pragma once

#include "core/async/Futures.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class AppContainer;
class ProviderRef;

// A named shared holder: how to build its value from other holders. Holders
// are declared as constants next to the code they build
// (kdsRepositoryProvider, ...).
class ProviderBase {
public:
    explicit ProviderBase(const char *name) : m_name(name) {}
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;
    const char *name() const { return m_name; }

private:
    const char *m_name;
};

template <typename T>
class Provider : public ProviderBase {
public:
    using Builder = std::function<std::shared_ptr<T>(ProviderRef &)>;
    Provider(const char *name, Builder builder) : ProviderBase(name), m_builder(std::move(builder)) {}
    const Builder &builder() const { return m_builder; }

private:
    Builder m_builder;
};

// Reading a holder that has no value in this container.
class ProviderError : public KdsException {
public:
    using KdsException::KdsException;
    KDS_EXCEPTION(ProviderError)
};

// A holder read before the state it needs exists.
class StateError : public KdsException {
public:
    using KdsException::KdsException;
    KDS_EXCEPTION(StateError)
};

// QObject holders are deleted with deleteLater, because invalidation often runs
// inside one of their own signal handlers.
template <typename T, typename... Args>
std::shared_ptr<T> makeHolder(Args &&...args)
{
    if constexpr (std::is_base_of_v<QObject, T>)
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *p) { p->deleteLater(); });
    else
        return std::make_shared<T>(std::forward<Args>(args)...);
}

// What a QObject holder refers to, by reference or pointer: other holders.
using HolderUses = QList<std::shared_ptr<const void>>;

namespace HolderDetail {
// The last child of a holder being deleted: children go after the holder's own
// destructor, so what this keeps outlives everything the holder does.
class KeptUses final : public QObject {
public:
    KeptUses(QObject *holder, HolderUses uses) : QObject(holder), m_uses(std::move(uses)) {}

private:
    HolderUses m_uses;
};
} // namespace HolderDetail

// A QObject holder deleted with deleteLater (see makeHolder) that refers to
// other holders: they are kept until it is really deleted, not only until its
// last reference goes, so an answer that reaches it in between (one queued in
// the same turn) still finds them. beforeDelete runs first, at once.
template <typename T>
std::shared_ptr<T> laterDeletedHolder(T *holder, HolderUses uses,
                                      std::type_identity_t<std::function<void(T *)>> beforeDelete = {})
{
    static_assert(std::is_base_of_v<QObject, T>);
    // Moved out: the deleter itself lives on while weak references do.
    return std::shared_ptr<T>(holder, [uses = std::move(uses), beforeDelete = std::move(beforeDelete)](T *p) mutable {
        if (beforeDelete)
            beforeDelete(p);
        new HolderDetail::KeptUses(p, std::exchange(uses, {}));
        p->deleteLater();
    });
}

// A value owned elsewhere (the opened store, a test's fake scheduler).
template <typename T>
std::shared_ptr<T> borrowHolder(T &value)
{
    return std::shared_ptr<T>(&value, [](T *) {});
}

// The state container: builds each holder on first read, caches it, and on
// invalidation drops it and every holder that watched it (running their
// disposal steps); they are rebuilt on their next read.
class AppContainer : public QObject {
    Q_OBJECT
public:
    explicit AppContainer(QObject *parent = nullptr);
    ~AppContainer() override;

    template <typename T>
    std::shared_ptr<T> read(const Provider<T> &provider);

    // Replaces a holder's builder with a fixed value, before its first read.
    template <typename T>
    void overrideWith(const Provider<T> &provider, std::shared_ptr<T> value)
    {
        m_overrides.insert(&provider, std::static_pointer_cast<void>(std::move(value)));
    }

    void invalidate(const ProviderBase &provider);
    bool isBuilt(const ProviderBase &provider) const { return m_entries.contains(&provider); }

    // The container of a QML engine's tree (set by the root view, read by QML singletons).
    static void attach(QObject *engine, AppContainer *container);
    static AppContainer *of(const QObject *engine);

Q_SIGNALS:
    // A holder and its dependents were dropped; watchers read again.
    void invalidated(const QString &name);

private:
    friend class ProviderRef;

    struct Entry {
        std::shared_ptr<void> value;
        QList<std::function<void()>> disposers;
        QSet<const ProviderBase *> dependents;
        quint64 order = 0;
    };

    std::shared_ptr<void> readErased(const ProviderBase &provider,
                                     const std::function<std::shared_ptr<void>(ProviderRef &)> &build);
    void addDependency(const ProviderBase &dependency, const ProviderBase &dependent);
    void dispose(const ProviderBase &provider);

    QHash<const ProviderBase *, Entry> m_entries;
    QHash<const ProviderBase *, std::shared_ptr<void>> m_overrides;
    QHash<const ProviderBase *, QList<std::function<void()>>> m_pendingDisposers;
    quint64 m_buildCounter = 0;
};

// What a builder sees: watch records a dependency, read does not.
class ProviderRef {
public:
    ProviderRef(AppContainer &container, const ProviderBase &self) : m_container(container), m_self(self) {}

    template <typename T>
    std::shared_ptr<T> watch(const Provider<T> &provider)
    {
        auto value = m_container.read(provider);
        m_container.addDependency(provider, m_self);
        return value;
    }

    template <typename T>
    std::shared_ptr<T> read(const Provider<T> &provider)
    {
        return m_container.read(provider);
    }

    void onDispose(std::function<void()> step) { m_container.m_pendingDisposers[&m_self].append(std::move(step)); }
    AppContainer &container() { return m_container; }

private:
    AppContainer &m_container;
    const ProviderBase &m_self;
};

template <typename T>
std::shared_ptr<T> AppContainer::read(const Provider<T> &provider)
{
    return std::static_pointer_cast<T>(readErased(provider, [&provider](ProviderRef &ref) {
        return std::static_pointer_cast<void>(provider.builder()(ref));
    }));
}
