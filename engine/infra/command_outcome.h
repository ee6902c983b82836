#pragma once

#include "infra/query_result.h"
#include "infra/sql_render.h"

#include <QString>

namespace velmora {

// What one command on a connection came to. Errors travel as values.
struct CommandOutcome {
    bool ok = false;
    QString error;
    unsigned int errorNumber = 0;
    bool timedOut = false;
    // The statement may have reached the server (it was handed to the connector).
    bool mayHaveReachedServer = false;
    QueryResult result;

    // The server undid the statement itself (deadlock, lock wait time-out).
    bool serverRolledBack() const { return errorNumber == 1213 || errorNumber == 1205; }
};

// One command of a run handed to a connection's worker at once.
struct CommandStep {
    QString sql;
    Params params;
    int timeoutMs = 0;
    // May be sent before the step in front of it has been answered (a
    // command that is harmless to run even when an earlier one failed).
    bool sendAhead = false;
};

} // namespace velmora
