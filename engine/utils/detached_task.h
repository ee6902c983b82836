#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace velmora {

// Starts a coroutine that nobody awaits (a button's action, a page's first
// load) and sees it to its end. An exception it lets out never reaches the
// event loop: it is logged in `category` and, while `context` still lives,
// `show` is called with the generic message. Without a context the message
// is shown whenever `show` is given.
void runDetached(QCoro::Task<void> task, const QLoggingCategory &category, QObject *context = nullptr,
                 std::function<void(const QString &)> show = {});

// The same for a coroutine with a result, which is dropped.
template <typename T>
void runDetached(QCoro::Task<T> task, const QLoggingCategory &category, QObject *context = nullptr,
                 std::function<void(const QString &)> show = {}) {
    runDetached([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)), category,
                context, std::move(show));
}

} // namespace velmora
