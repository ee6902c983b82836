#include "engine/infra/rerun_policy.h"

#include "engine/infra/db_error.h"

#include <QRandomGenerator>

namespace velmora {

namespace {
constexpr unsigned int kDeadlock = 1213;
constexpr unsigned int kLockWaitTimeout = 1205;
constexpr unsigned int kInterrupted = 1317; // a cluster node aborts the losing side of a conflict so
constexpr unsigned int kSyntaxError = 1064; // also how a conflict abort shows while a statement is parsed
} // namespace

bool RerunPolicy::isHeldElsewhere(unsigned int errorNumber) {
    return errorNumber == kDeadlock || errorNumber == kLockWaitTimeout || errorNumber == kInterrupted;
}

bool RerunPolicy::reruns(const UnitFailure &failure) {
    if (failure.refusedInARow >= kRefusalsToGiveUp || failure.errorNumber == kNodeNotReadyError)
        return false;
    if (isHeldElsewhere(failure.errorNumber) || failure.lostBeforeCommit)
        return true;
    if (failure.errorNumber == kSyntaxError)
        return failure.earlierRunsWithThisError == 0;
    return failure.checkedRowArrived && failure.errorNumber == kDuplicateKeyError;
}

std::optional<int> RerunPolicy::pauseBeforeNext(const UnitFailure &failure, int runsDone, qint64 startedMicros,
                                                qint64 lastRunMicros, qint64 nowMicros) const {
    if (!reruns(failure) || runsDone >= runs)
        return std::nullopt;
    // A pause that doubles with every run, up to 8 times the first, with a
    // random part as large again: desks that collided once, on one server or
    // on several nodes of a cluster, spread apart instead of colliding again
    // in step. It stays short, so that a desk that lost a few times is not
    // left behind by desks that start afresh.
    const int step = (failure.noConnection ? connectPauseMs : pauseMs) * (1 << qMin(runsDone - 1, 3));
    const int pause = step / 2 + int(QRandomGenerator::global()->bounded(step + 1));
    const qint64 endOfNext = nowMicros + qint64(pause) * 1000 + qMax<qint64>(0, lastRunMicros);
    if (endOfNext - startedMicros > qint64(budgetMs) * 1000)
        return std::nullopt;
    return pause;
}

} // namespace velmora
