/*
 * A one-way abort flag with handlers that each run at most once.
 */
#include "core/network/ApiAbort.h"

#include <QList>

#include <utility>

struct ApiAbort::State {
    bool aborted = false;
    QList<std::function<void()>> handlers;
};

ApiAbort::ApiAbort() : m_state(std::make_shared<State>()) {}

void ApiAbort::abort() const
{
    if (m_state->aborted)
        return;
    m_state->aborted = true;
    // The flag is set and the list moved out first, so a handler may call abort() or onAbort()
    // without disturbing this loop.
    for (const auto &handler : std::exchange(m_state->handlers, {}))
        handler();
}

bool ApiAbort::isAborted() const
{
    return m_state->aborted;
}

void ApiAbort::onAbort(std::function<void()> handler) const
{
    if (m_state->aborted)
        handler();
    else
        m_state->handlers.append(std::move(handler));
}
