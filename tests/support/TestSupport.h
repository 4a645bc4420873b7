#pragma once

#include "core/async/Futures.h"

#include <QFuture>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace TestSupport {

// Runs the event loop until the future is finished (real network work), at
// most timeoutMs; returns whether it finished.
template <typename T>
bool waitFor(const QFuture<T> &future, int timeoutMs = 10'000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

// The failure a finished future holds, caught as E; nullopt when it
// succeeded or failed with another type.
template <typename E, typename T>
std::optional<E> failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            (void)future.result();
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// The source tree (for fixtures) as CTest tells it.
QString sourceDir();

// Runs a program until its output (stdout and stderr) holds `line` or it
// ends, at most timeoutMs, then stops it; the output read so far.
QString outputUntilLine(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                        const QString &line, int timeoutMs = 20'000);

} // namespace TestSupport
