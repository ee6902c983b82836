/*
 * Runs a QString coroutine to its end from plain code. It spins a nested Qt event loop only while
 * the task is unfinished, then returns the task's value or rethrows its exception.
 */
#include "tools/tool_commands.h"

#include <QEventLoop>
#include <exception>
#include <optional>

namespace {

struct Outcome {
    bool done = false;
    std::optional<QString> value;
    std::exception_ptr failure;
    QEventLoop *loop = nullptr;
};

QCoro::Task<void> runInto(QCoro::Task<QString> task, Outcome &out) {
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        out.failure = std::current_exception();
    }
    out.done = true;
    if (out.loop)
        out.loop->quit();
}

} // namespace

QString runToEnd(QCoro::Task<QString> task) {
    Outcome out;
    QEventLoop loop;
    auto runner = runInto(std::move(task), out);
    // When the task ended before its first wait, done is already set and no loop is run.
    if (!out.done) {
        out.loop = &loop;
        loop.exec();
    }
    if (out.failure)
        std::rethrow_exception(out.failure);
    return *out.value; // NOLINT(bugprone-unchecked-optional-access): a task that ended without a failure set it
}
