#pragma once
// The mail hand-off's launcher for tests: records each program with its
// arguments instead of starting it, and answers with `*outcome` as it is when
// the launch comes (a started mail program when none is given).

#include "engine/infra/mail_handoff.h"

#include <QList>
#include <QStringList>

namespace velmora::test {

inline void recordLaunches(QList<QStringList> *launches, const mail::LaunchOutcome *outcome = nullptr) {
    launches->clear();
    mail::setLauncher([launches, outcome](QString program, QStringList args) -> QCoro::Task<mail::LaunchOutcome> {
        launches->append(QStringList{program} + args);
        co_return outcome ? *outcome : mail::LaunchOutcome{true, 0, false, {}};
    });
}

} // namespace velmora::test
