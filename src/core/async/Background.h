#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

// Runs work on the shared thread pool and finishes the returned future on the
// application's thread, so continuations keep running where the rest of the
// code expects them. For work that would otherwise cost the UI a frame, such
// as decoding and reading a large answer. A throw from work fails the future.
template <typename F>
auto runInBackground(F work) -> QFuture<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    // The application object lives as long as any answer can arrive, so the
    // hop back never targets a deleted context.
    QFuture<R> running = QtConcurrent::run(std::move(work));
    if constexpr (std::is_void_v<R>)
        return running.then(QCoreApplication::instance(), [] {});
    else
        return running.then(QCoreApplication::instance(), [](R value) { return value; });
}
