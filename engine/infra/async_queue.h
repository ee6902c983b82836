#pragma once

#include "engine/infra/completion.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>

namespace velmora {

// Runs submitted tasks one after another in submission order. A task's failure
// goes to its own caller only; the tasks behind it still run.
class AsyncQueue {
public:
    AsyncQueue() { reset(); }

    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> task) {
        auto previous = _tail;
        auto mine = std::make_shared<Completion<bool>>();
        _tail = mine;
        if (!previous->isDone())
            co_await CompletionAwaiter<bool>(previous);
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await task();
            } catch (...) {
                failure = std::current_exception();
            }
            mine->complete(true);
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> result;
            try {
                result.emplace(co_await task());
            } catch (...) {
                failure = std::current_exception();
            }
            mine->complete(true);
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*result);
        }
    }

    // No task is queued or running: the next one starts at once.
    bool isIdle() const { return _tail->isDone(); }

    // Drops the chain: the next task starts at once.
    void reset() {
        _tail = std::make_shared<Completion<bool>>();
        _tail->complete(true);
    }

private:
    std::shared_ptr<Completion<bool>> _tail;
};

} // namespace velmora
