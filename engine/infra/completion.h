/*
 * A one-shot value set on the UI thread and awaited by coroutines: complete stores it once and
 * runs every callback registered through onDone, and CompletionAwaiter suspends a coroutine on
 * such a callback. An awaiter with a time limit also starts a single-shot QTimer, and whichever of
 * callback and timer fires first resumes the coroutine while a shared WaitState turns the other
 * into a no-op. await_resume then gives either the stored value or onTimeout's result.
 */
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// A value that arrives later on the UI thread, awaited by any number of
// coroutines. Each waiter may set its own time limit: when it runs out first,
// that waiter resumes with the time-out value and a late arrival is ignored
// for it.
template <typename T>
class Completion {
public:
    bool isDone() const { return _done; }
    const T &value() const { return *_value; } // NOLINT(bugprone-unchecked-optional-access): read once isDone()

    void complete(T value) {
        // A second complete is ignored; the first value stays.
        if (_done)
            return;
        _done = true;
        _value = std::move(value);
        // Moving the list out before running it lets each callback run once, even if one completes
        // or registers again.
        auto callbacks = std::move(_callbacks);
        _callbacks.clear();
        for (auto &cb : callbacks)
            cb();
    }

    void onDone(std::function<void()> cb) { _callbacks.push_back(std::move(cb)); }

private:
    bool _done = false;
    std::optional<T> _value;
    std::vector<std::function<void()>> _callbacks;
};

template <typename T>
class CompletionAwaiter {
public:
    // timeoutMs <= 0 waits without limit.
    CompletionAwaiter(std::shared_ptr<Completion<T>> completion, int timeoutMs = 0, std::function<T()> onTimeout = {})
        : _completion(std::move(completion)), _timeoutMs(timeoutMs), _onTimeout(std::move(onTimeout)) {}

    bool await_ready() const { return _completion->isDone(); }

    void await_suspend(std::coroutine_handle<> handle) {
        _state = std::make_shared<WaitState>();
        auto state = _state;
        // The lambdas hold state by shared_ptr, so it outlives the awaiter.
        _completion->onDone([state, handle] {
            if (state->resumed)
                return;
            state->resumed = true;
            if (state->timer) {
                state->timer->stop();
                state->timer->deleteLater();
                state->timer = nullptr;
            }
            handle.resume();
        });
        if (_timeoutMs > 0) {
            state->timer = new QTimer(QCoreApplication::instance());
            state->timer->setSingleShot(true);
            state->timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(state->timer, &QTimer::timeout, state->timer, [state, handle] {
                if (state->resumed)
                    return;
                state->resumed = true;
                state->timedOut = true;
                // deleteLater, not delete, because this runs inside the timer's own timeout
                // signal.
                state->timer->deleteLater();
                state->timer = nullptr;
                handle.resume();
            });
            state->timer->start(_timeoutMs);
        }
    }

    T await_resume() {
        if (_state && _state->timedOut)
            return _onTimeout();
        return _completion->value();
    }

private:
    struct WaitState {
        bool resumed = false;
        bool timedOut = false;
        QTimer *timer = nullptr;
    };
    std::shared_ptr<Completion<T>> _completion;
    int _timeoutMs;
    std::function<T()> _onTimeout;
    std::shared_ptr<WaitState> _state;
};

} // namespace velmora
