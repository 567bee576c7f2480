#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

template<class T> class RestPromise;

// The pending result of an asynchronous call on the UI thread: either a value or a thrown
// error (kept as std::exception_ptr so the receiver can sort it by its type). One receiver.
// A receiver attached after completion is called from the event loop, never from inside
// the attaching call, so callers can finish their own set-up first.
template<class T> class RestFuture
{
public:
    using ValueCallback = std::function<void(const T &)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;

    RestFuture() = default;

    bool isValid() const { return static_cast<bool>(m_state); }
    bool isFinished() const { return m_state && m_state->done; }

    // Registers the receiver of the outcome (replaces a previous one).
    void then(ValueCallback onValue, ErrorCallback onError) const
    {
        if (!m_state)
            return;
        m_state->onValue = std::move(onValue);
        m_state->onError = std::move(onError);
        if (m_state->done)
            State::deliverLater(m_state);
    }

    // A future of fn(value); an exception thrown by fn fails the new future.
    template<class Fn> auto map(Fn fn) const -> RestFuture<std::invoke_result_t<Fn, const T &>>
    {
        using U = std::invoke_result_t<Fn, const T &>;
        RestPromise<U> promise;
        RestFuture<U> result = promise.future();
        then(
            [promise, fn = std::move(fn)](const T &value) mutable {
                std::optional<U> mapped;
                try {
                    mapped.emplace(fn(value));
                } catch (...) {
                    promise.fail(std::current_exception());
                    return;
                }
                promise.complete(std::move(*mapped));
            },
            [promise](std::exception_ptr error) mutable { promise.fail(error); });
        return result;
    }

    static RestFuture<T> completed(T value)
    {
        RestPromise<T> promise;
        promise.complete(std::move(value));
        return promise.future();
    }

    static RestFuture<T> failed(std::exception_ptr error)
    {
        RestPromise<T> promise;
        promise.fail(error);
        return promise.future();
    }

private:
    friend class RestPromise<T>;

    struct State
    {
        bool done = false;
        bool delivered = false;
        std::optional<T> value;
        std::exception_ptr error;
        ValueCallback onValue;
        ErrorCallback onError;

        static void deliver(const std::shared_ptr<State> &state)
        {
            if (!state->done || state->delivered || (!state->onValue && !state->onError))
                return;
            state->delivered = true;
            // Take the receivers out first: they may drop the last reference to this state.
            ValueCallback onValue = std::move(state->onValue);
            ErrorCallback onError = std::move(state->onError);
            if (state->error) {
                if (onError)
                    onError(state->error);
            } else if (onValue) {
                onValue(*state->value);
            }
        }

        static void deliverLater(const std::shared_ptr<State> &state)
        {
            if (QCoreApplication *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [state] { deliver(state); }, Qt::QueuedConnection);
                return;
            }
            deliver(state);
        }
    };

    explicit RestFuture(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<State> m_state;
};

// The completing side of a RestFuture. Copies share the one result; only the first
// completion counts.
template<class T> class RestPromise
{
public:
    RestPromise()
        : m_state(std::make_shared<typename RestFuture<T>::State>())
    {
    }

    RestFuture<T> future() const { return RestFuture<T>(m_state); }
    bool isCompleted() const { return m_state->done; }

    void complete(T value) const
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->value.emplace(std::move(value));
        RestFuture<T>::State::deliver(m_state);
    }

    void fail(std::exception_ptr error) const
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->error = error;
        RestFuture<T>::State::deliver(m_state);
    }

    template<class E> void failWith(E error) const
    {
        fail(std::make_exception_ptr(std::move(error)));
    }

private:
    std::shared_ptr<typename RestFuture<T>::State> m_state;
};
