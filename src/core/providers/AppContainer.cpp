/*
 * Builds shared values on demand and caches them by the address of their provider. readErased()
 * returns the cached value, an override or a fresh build; while a builder runs, its watch() calls
 * record dependents and its onDispose() steps wait in m_pendingDisposers until the entry exists.
 * dispose() follows the recorded dependents to take down everything built on a value.
 */
#include "core/providers/AppContainer.h"

#include <QPointer>
#include <QVariant>

#include <algorithm>

namespace {
const char *const kContainerProperty = "_kdsAppContainer";
}

AppContainer::AppContainer(QObject *parent) : QObject(parent) {}

AppContainer::~AppContainer()
{
    // Newest first, so a holder is disposed before the holders it was built from.
    QList<const ProviderBase *> built = m_entries.keys();
    std::sort(built.begin(), built.end(), [this](const ProviderBase *a, const ProviderBase *b) {
        return m_entries.value(a).order > m_entries.value(b).order;
    });
    for (const ProviderBase *p : built)
        dispose(*p);
}

std::shared_ptr<void> AppContainer::readErased(const ProviderBase &provider,
                                               const std::function<std::shared_ptr<void>(ProviderRef &)> &build)
{
    if (auto it = m_entries.constFind(&provider); it != m_entries.constEnd())
        return it->value;
    std::shared_ptr<void> value;
    if (auto it = m_overrides.constFind(&provider); it != m_overrides.constEnd()) {
        value = *it;
    } else {
        ProviderRef ref(*this, provider);
        try {
            value = build(ref);
        } catch (...) {
            // A failed build leaves nothing behind; its partial disposers run now.
            const auto pending = m_pendingDisposers.take(&provider);
            for (auto it = pending.crbegin(); it != pending.crend(); ++it)
                (*it)();
            throw;
        }
    }
    // Looked up only after the build, because nested reads insert into the same hash and would
    // invalidate an earlier reference.
    Entry &entry = m_entries[&provider];
    entry.value = value;
    // Numbered after the build, so a holder read during it has the lower number: store 1, then
    // config 2.
    entry.order = ++m_buildCounter;
    entry.disposers = m_pendingDisposers.take(&provider);
    return value;
}

void AppContainer::addDependency(const ProviderBase &dependency, const ProviderBase &dependent)
{
    if (auto it = m_entries.find(&dependency); it != m_entries.end())
        it->dependents.insert(&dependent);
}

void AppContainer::dispose(const ProviderBase &provider)
{
    auto it = m_entries.find(&provider);
    if (it == m_entries.end())
        return;
    // Taken out before recursing, which changes the hash and would invalidate the iterator. A
    // dependent reached by two paths is disposed once, and the local entry keeps the value alive
    // while its steps run.
    Entry entry = std::move(*it);
    m_entries.erase(it);
    for (const ProviderBase *dependent : std::as_const(entry.dependents))
        dispose(*dependent);
    for (auto step = entry.disposers.crbegin(); step != entry.disposers.crend(); ++step)
        (*step)();
}

void AppContainer::invalidate(const ProviderBase &provider)
{
    dispose(provider);
    Q_EMIT invalidated(QString::fromLatin1(provider.name()));
}

void AppContainer::attach(QObject *engine, AppContainer *container)
{
    engine->setProperty(kContainerProperty, QVariant::fromValue(static_cast<QObject *>(container)));
}

AppContainer *AppContainer::of(const QObject *engine)
{
    if (!engine)
        return nullptr;
    return qobject_cast<AppContainer *>(engine->property(kContainerProperty).value<QObject *>());
}
