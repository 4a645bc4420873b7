#pragma once

#include "core/providers/AppContainer.h"

#include <memory>

// The holder, or null when there is no container or it cannot be built now
// (no server stored, no preference file): for readers that do without it.
template <typename T>
std::shared_ptr<T> readIfAvailable(AppContainer *container, const Provider<T> &provider)
{
    if (!container)
        return nullptr;
    try {
        return container->read(provider);
    } catch (const KdsException &) {
        return nullptr;
    }
}
