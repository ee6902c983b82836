#pragma once

#include <QtGlobal>
#include <optional>

namespace velmora {

// How one run of a unit of work ended in failure, as far as running it again
// is concerned.
struct UnitFailure {
    unsigned int errorNumber = 0; // the server's or connector's number, 0 for none
    // The connection was lost, or gave no answer, before the COMMIT was sent:
    // the server rolls the unit back when the connection ends.
    bool lostBeforeCommit = false;
    // A duplicate key on a row the unit had just found absent (another desk,
    // or another node of a cluster, created it meanwhile).
    bool checkedRowArrived = false;
    // Earlier runs of the same unit that ended with the same error number.
    int earlierRunsWithThisError = 0;
    // The run got no connection at all: nothing was sent.
    bool noConnection = false;
    // Runs in a row, this one included, whose connection the server's
    // machine refused (nothing listens on the port): a certain answer, not a
    // passing fault.
    int refusedInARow = 0;
};

// The one rule that decides, for every unit of the program, whether a failed
// unit runs again whole, after which pause, and for how long one user action
// may go on. Times come from the caller's clock (the service's), so that a
// test drives it.
struct RerunPolicy {
    // Runs of one unit in all. Desks on several nodes of a cluster that write
    // one row (a stock line) lose to each other in turn, one winner a round:
    // enough runs that the last of a handful of desks still gets through, and
    // the budget below bounds them all.
    int runs = 40;
    int budgetMs = 5000; // no run may end later than this after the first began
    // The n-th pause is 2^(n-1) times this (8 times at most), from half of
    // that to one and a half times it at random.
    int pauseMs = 10;
    // The same for a run that got no connection: desks that all lost their
    // connections at once (a cut, a restart) spread their new attempts over
    // the budget instead of flooding the server with handshakes.
    int connectPauseMs = 100;
    // A unit whose connection was refused this many times in a row fails at
    // once with its message.
    static constexpr int kRefusalsToGiveUp = 2;

    // The failure undid the whole unit, and another run may well succeed: a
    // deadlock (1213, at any statement or at COMMIT), a lock-wait time-out
    // (1205), a cluster node's conflict abort (1317), a connection lost before
    // the COMMIT was sent, or a duplicate key (1062) on the row the unit had
    // just checked for.
    //
    // A syntax error (1064) inside a unit runs it again once, and only once. A
    // cluster node whose conflict abort lands while it is still parsing a
    // statement reports the abort as a syntax error "near ..." although the
    // statement arrived whole and valid; the abort has undone the unit like
    // any other. A statement that truly is malformed fails the same way on
    // the second run, and that failure stands. A syntax error of a statement
    // sent outside a unit never runs anything again.
    //
    // A connection refused twice in a row does not run the unit again: the
    // server is not there to answer. Nor does a cluster node's refusal to
    // serve (kNodeNotReadyError, a node cut off from the others): it refuses
    // every run alike until it is back with the others, and a run on a new
    // connection would only cost it another handshake.
    static bool reruns(const UnitFailure &failure);

    // Another desk holds or took what the unit needed (a deadlock, a lock-wait
    // time-out, a conflict abort): the user can simply try again.
    static bool isHeldElsewhere(unsigned int errorNumber);

    // After `runsDone` runs, the first of which began at `startedMicros` and
    // the last of which took `lastRunMicros`: the pause in milliseconds before
    // the next run, or absent to give up. A run is not started when one more
    // like the last would end past the budget.
    std::optional<int> pauseBeforeNext(const UnitFailure &failure, int runsDone, qint64 startedMicros,
                                       qint64 lastRunMicros, qint64 nowMicros) const;
};

} // namespace velmora
