#include "engine/utils/detached_task.h"

#include "engine/infra/unit_run.h"
#include "engine/texts/messages.h"

namespace velmora {

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, const QLoggingCategory *category, QPointer<QObject> context,
                          bool hadContext, std::function<void(const QString &)> show) {
    QString failure;
    QString told = messages::genericError();
    try {
        co_await std::move(task);
        co_return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        told = readFailureText(e, told);
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    qCWarning(*category, "an action ended with an error: %s", qPrintable(failure));
    if (show && (!hadContext || context))
        show(told);
}

} // namespace

void runDetached(QCoro::Task<void> task, const QLoggingCategory &category, QObject *context,
                 std::function<void(const QString &)> show) {
    // The guard runs at once up to the task's first suspension and then lives
    // on its own: dropping its handle here does not end it.
    guarded(std::move(task), &category, QPointer<QObject>(context), context != nullptr, std::move(show));
}

} // namespace velmora
