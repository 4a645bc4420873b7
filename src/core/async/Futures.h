#pragma once

#include <QException>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QThread>

#include <exception>
#include <memory>
#include <utility>

// Base of every typed failure that travels through a QFuture. A subclass adds
// KDS_EXCEPTION(Name) so that QFuture can copy and rethrow it with its type.
class KdsException : public QException {
public:
    explicit KdsException(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    KdsException *clone() const override { return new KdsException(*this); }

private:
    QString m_message;
    QByteArray m_what;
};

#define KDS_EXCEPTION(Name)                                                    \
    void raise() const override { throw *this; }                               \
    Name *clone() const override { return new Name(*this); }

// The message of a failure caught as exception_ptr: a typed failure's own
// message, else what(), else the fallback.
inline QString exceptionMessage(std::exception_ptr error,
                                const QString &fallback = QStringLiteral("unknown error"))
{
    try {
        std::rethrow_exception(error);
    } catch (const KdsException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return fallback;
}

// A copyable handle on a QPromise, so completion can be handed to callbacks
// (signal handlers, std::function) that must be copyable.
template <typename T>
class Completer {
public:
    Completer() : m_promise(std::make_shared<QPromise<T>>())
    {
        m_promise->start();
    }

    QFuture<T> future() const { return m_promise->future(); }
    bool isDone() const { return m_promise->future().isFinished(); }

    template <typename U = T>
    void complete(U &&value) requires(!std::is_void_v<T>)
    {
        if (isDone())
            return;
        m_promise->addResult(std::forward<U>(value));
        m_promise->finish();
    }

    void complete() requires std::is_void_v<T>
    {
        if (isDone())
            return;
        m_promise->finish();
    }

    void fail(const QException &error)
    {
        if (isDone())
            return;
        m_promise->setException(error);
        m_promise->finish();
    }

    void fail(std::exception_ptr error)
    {
        if (isDone())
            return;
        m_promise->setException(error);
        m_promise->finish();
    }

private:
    std::shared_ptr<QPromise<T>> m_promise;
};

template <typename T>
QFuture<std::decay_t<T>> readyFuture(T &&value)
{
    Completer<std::decay_t<T>> c;
    c.complete(std::forward<T>(value));
    return c.future();
}

inline QFuture<void> readyFuture()
{
    Completer<void> c;
    c.complete();
    return c.future();
}

template <typename T>
QFuture<T> failedFuture(const QException &error)
{
    Completer<T> c;
    c.fail(error);
    return c.future();
}

// Rethrows the failure held by a finished future (if any) so callers can catch
// it by type; returns normally for a successful one.
template <typename T>
void rethrowIfFailed(const QFuture<T> &future)
{
    future.waitForFinished();
}

// The failure a finished future holds; null for a successful one.
template <typename T>
std::exception_ptr failureOf(QFuture<T> finished)
{
    try {
        finished.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Runs handler(finished future), success or failure alike, on context's
// thread; nothing runs once context is gone. Qt 6.4's then(context, ...)
// asserts when the context dies first, which a dropped store or screen
// routinely does.
template <typename T, typename F>
void whenDone(QFuture<T> future, QObject *context, F handler)
{
    (void)future.then(QtFuture::Launch::Sync,
                      [guard = QPointer<QObject>(context), handler = std::move(handler)](QFuture<T> done) mutable {
                          if (!guard)
                              return;
                          if (guard->thread() == QThread::currentThread()) {
                              handler(done);
                              return;
                          }
                          QMetaObject::invokeMethod(
                              guard.data(),
                              [guard, handler = std::move(handler), done]() mutable {
                                  if (guard)
                                      handler(done);
                              },
                              Qt::QueuedConnection);
                      });
}
