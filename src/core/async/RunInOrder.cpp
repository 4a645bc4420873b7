/*
 * Chains the steps through a shared state object that each continuation keeps alive until the next
 * step has started or the result is settled.
 */
#include "RunInOrder.h"

#include "Futures.h"

#include <memory>

namespace {

struct InOrder {
    QObject *context;
    QList<std::function<QFuture<void>()>> steps;
    qsizetype next = 0;
    Completer<void> done;
};

void runNext(const std::shared_ptr<InOrder> &run)
{
    // An empty list completes here at once.
    if (run->next >= run->steps.size()) {
        run->done.complete();
        return;
    }
    QFuture<void> step;
    try {
        // A step that throws before returning a future fails the run just like a failed future.
        step = run->steps[run->next++]();
    } catch (...) {
        run->done.fail(std::current_exception());
        return;
    }
    whenDone(step, run->context, [run](QFuture<void> finished) {
        if (const std::exception_ptr error = failureOf(finished))
            run->done.fail(error);
        else
            runNext(run);
    });
}

} // namespace

QFuture<void> runInOrder(QObject *context, QList<std::function<QFuture<void>()>> steps)
{
    auto run = std::make_shared<InOrder>();
    run->context = context;
    run->steps = std::move(steps);
    runNext(run);
    return run->done.future();
}
