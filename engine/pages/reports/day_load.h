#pragma once

#include "engine/pages/reports/report_row.h"

#include <QList>
#include <QString>
#include <utility>

namespace velmora {

// What one load of a day list read: its rows (those read before a failure
// too), the sum when it reads one, and whether it failed.
struct DayLoad {
    QList<ReportRow> rows;
    QString total;
    bool failed = false;
    QString failureText; // what the page says of a failed load
};

// Ends a load of a day list that still owns the screen (its ticket holds):
// `rows` takes the load's rows, the state its outcome (and what a failure
// says), and, after a load that
// worked, the total when it shows one; `changed()` goes out, then `empty()`
// when `tellsEmpty` and the load worked but found no row.
template <class State>
void endDayLoad(State &state, QList<ReportRow> &rows, DayLoad load, bool tellsEmpty = true) {
    rows = std::move(load.rows);
    state.loadFailed = load.failed;
    state.failureText = load.failed ? load.failureText : QString();
    if constexpr (requires { state.totalText; }) {
        if (!load.failed)
            state.totalText = load.total;
    }
    state.isLoading = false;
    emit state.changed();
    if (tellsEmpty && !load.failed && rows.isEmpty())
        emit state.empty();
}

} // namespace velmora
