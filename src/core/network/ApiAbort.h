#pragma once

#include <functional>
#include <memory>

// Lets a caller give up a request whose answer it no longer wants: the
// exchange is aborted (its connection freed) and its future fails with
// ApiErrorKind::Cancelled. Copies share one state.
class ApiAbort {
public:
    ApiAbort();
    void abort() const;
    bool isAborted() const;
    // Runs handler on abort(), or at once when that already happened.
    void onAbort(std::function<void()> handler) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
