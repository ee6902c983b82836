#pragma once

#include "engine/infra/async_queue.h"
#include "engine/infra/db_connection.h"
#include "engine/infra/db_error.h"
#include "engine/infra/query_result.h"
#include "engine/infra/rerun_policy.h"
#include "engine/infra/settings.h"
#include "engine/infra/sql_render.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class MySQLService;

// The statements of one transaction. They run on the one connection that the
// transaction holds; a failure of any of them fails the whole unit.
class Transaction {
public:
    QCoro::Task<QueryResult> execute(QString sql, Params params = {});
    // Inserts a row that the unit has just found absent. When the row arrives
    // meanwhile from another desk (or another node of a cluster), the
    // duplicate key runs the whole unit again, which then finds it.
    QCoro::Task<QueryResult> insertChecked(QString sql, Params params = {});

private:
    friend class MySQLService;
    Transaction(MySQLService *service, std::shared_ptr<DbConnection> connection, qint64 deadline)
        : _service(service), _connection(std::move(connection)), _deadline(deadline) {}
    MySQLService *_service;
    std::shared_ptr<DbConnection> _connection;
    qint64 _deadline;               // real time, in microseconds: the action's last moment
    bool _broken = false;           // lost or no answer: the server's side is gone or unknown
    bool _serverRolledBack = false; // a deadlock, lock-wait time-out or conflict abort ended a statement
    unsigned int _rolledBackBy = 0; // that statement's error number
    bool _checkedRowArrived = false;
    unsigned int _statementError = 0; // the error number of the last statement that failed
    // The server refused to serve the unit (kNodeNotReadyError): it sends
    // nothing more, not even its ROLLBACK, which the server refuses alike.
    bool _unavailable = false;
    QString _unavailableError; // the server's words for it
};

// The one object through which every statement of the program runs.
class MySQLService {
public:
    struct Limits {
        int probeMs = 3000;
        int statementMs = 5000;
        int handshakeMs = 10000;
        qint64 idleMicros = 300'000'000; // more than this since the last use: replace
        // Settling a COMMIT whose outcome is unknown, counted from when the
        // COMMIT failed, on top of what was left of the action: longer than a
        // cluster takes to drop a lost node (its survivors hold every commit
        // back until then), so that only an outcome that truly cannot be read
        // is told unconfirmed. The screen stays busy meanwhile.
        int settleMs = 10000;
        // One call (a statement, or a unit with all its runs) waits no longer
        // than this in all before it fails, whatever stalls: every probe,
        // connection attempt and statement gets what is left of it, but never
        // less than a statement can use. The user is told when it has run
        // out; a stalled command is ended on the server afterwards, off the
        // user's path. Settling a COMMIT is the one wait that goes on longer.
        int actionMs = 6000;
        // A connection made late in the action still leaves its statements
        // this long: the handshake (slow on a busy machine) does not eat
        // their time.
        int afterConnectMs = 1000;
        RerunPolicy rerun; // when a failed unit runs again
        DbConnection::Limits connection;
    };
    using Clock = std::function<qint64()>; // monotonic microseconds

    static MySQLService &instance();

    // A service of its own, for tests and tools. `settings` defaults to the
    // installation's settings.
    explicit MySQLService(std::optional<DbSettings> settings = std::nullopt);
    ~MySQLService();
    MySQLService(const MySQLService &) = delete;
    MySQLService &operator=(const MySQLService &) = delete;

    // Runs one statement whose parameters are written as ":name": the probe
    // step (a connection, probed or made, and "SELECT 1" on it; outside the
    // queue, its failure resets the service and is not reported), then in the
    // queue the statement task (a connection, probed or made, and the
    // statement; once more on a new connection when it failed in a way that
    // looks like a broken connection, unless it writes and may have reached
    // the server). So a statement follows three probes on a connection in
    // use. Fails with a DbError carrying the message of the last attempt.
    QCoro::Task<QueryResult> execute(QString sql, Params params = {});

    // Checks the connection; never fails.
    QCoro::Task<void> warmUp();

    // Runs `unit` as one transaction on one connection while holding the
    // statement queue: no probe, reset or retry inside it. Commits when `unit`
    // returns, rolls back when it throws (and rethrows). A lost connection fails
    // the whole unit and commits nothing.
    //
    // When the unit failed in a way that undid it whole (see RerunPolicy: a
    // deadlock, a lock-wait time-out, a cluster's conflict abort, a connection
    // lost before the COMMIT was sent), it runs again from the start on a
    // sound connection, as `Limits::rerun` allows: `unit` must be safe to run
    // more than once and keep no state between runs. The queue is free between
    // runs, so other statements go on meanwhile.
    //
    // Each unit writes a one-time token row; when the COMMIT is lost or times
    // out, the server thread is ended and the token is looked up on a fresh
    // connection: a unit found committed succeeds, one found not committed
    // fails with the COMMIT's error, and one that cannot be settled fails with
    // CommitOutcomeUnknown (numbered kNodeNotReadyError when the server
    // refused to tell, which stops the settling at once).
    //
    // A server that refuses to serve (kNodeNotReadyError: a cluster node cut
    // off from the others) fails the unit at once with that DbError: nothing
    // of it was stored, and it does not run again.
    QCoro::Task<void> transaction(std::function<QCoro::Task<void>(Transaction &)> unit);

    // Runs the reads of `unit` in one consistent snapshot of the database: a
    // read-only transaction ("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ
    // ONLY") on one connection, so that what its statements return is one
    // moment of the database, whatever other desks commit meanwhile. It holds
    // the queue and runs again whole as a transaction unit does when undone
    // (but fails at once, as a statement does, when no connection could be
    // made); it writes no
    // token, and a COMMIT whose answer is lost settles nothing (nothing was
    // written): the rows it read stand.
    QCoro::Task<void> snapshot(std::function<QCoro::Task<void>(Transaction &)> unit);
    // One statement of readTogether.
    struct Read {
        QString sql;
        Params params = {};
    };
    // The results of `reads`, run in their order in one snapshot: what a
    // screen that shows a total beside its rows reads them with.
    QCoro::Task<QList<QueryResult>> readTogether(QList<Read> reads);

    // Runs one statement that changes data as a unit of its own (see
    // transaction): its outcome is settled by the unit's token, and it runs
    // again when undone whole. Fails as a unit does, with CommitOutcomeUnknown
    // when the outcome cannot be found.
    QCoro::Task<QueryResult> write(QString sql, Params params = {});

    // New settings take effect with the next connection; the current one is dropped.
    void setSettings(const DbSettings &settings) {
        _settings = settings;
        resetConnection();
    }
    const DbSettings &settings() const { return _settings; }
    void setClock(Clock clock) { _clock = std::move(clock); }
    Limits &limits() { return _limits; }

    // For tests: the server thread id of the current connection, 0 when none.
    unsigned long currentThreadId() const { return _connection ? _connection->threadId() : 0; }
    // For tests: how many connections this service has opened.
    int connectionsMade() const { return _connectionsMade; }
    // For tests: called on this thread with each statement of `execute` and of
    // a unit just before it is sent, so that a test can change the database
    // from another connection between a load's statements.
    void setStatementHook(std::function<void(const QString &sql)> hook) { _statementHook = std::move(hook); }

    // A failure that says the connection is broken or gone: by the connector's
    // and server's error numbers, else by the words of the message.
    static bool isConnectionError(const QString &message, unsigned int errorNumber = 0);

private:
    friend class Transaction;

    // The road of one statement of `execute`, as the commands it sends, in
    // their order. A connection stop probes the connection when there is one,
    // and makes one (without a probe) when there is none or it is spoiled or
    // has been idle too long.
    enum class Stop : int {
        ProbeStepConnection, // the probe step: a connection...
        ProbeStepProbe,      // ... and "SELECT 1" on it; failures reset, unreported
        TaskConnection,      // the statement task, in the queue: a connection...
        Statement,           // ... and the statement
        End
    };
    // Sends the road's commands from `from` up to `until` (not included) as
    // runs of steps on the worker: the probes owed, and the statement when the
    // road reaches it. A failed probe resets the service and the road goes on
    // on a new connection, as its stops say; a statement that ran out of time
    // after reaching the server is ended there. Returns the statement's
    // outcome, or an ok one when the road stops before it; throws the DbError
    // of a connection that could not be made for the statement task.
    QCoro::Task<CommandOutcome> travel(Stop from, Stop until, QString sql, Params params, qint64 deadline);
    // The statement task: the road from `from` to its end, and once more on a
    // new connection after a failure that looks like a broken connection.
    QCoro::Task<QueryResult> statementTask(QString sql, Params params, qint64 deadline, Stop from);

    // The current connection as it is (`made` false), or one made or waited
    // for; fails with the error of a failed connection attempt.
    struct Reached {
        std::shared_ptr<DbConnection> connection;
        bool made = false;
    };
    QCoro::Task<Reached> reach(qint64 deadline);
    // `deadline`: real time in microseconds, the last moment of the caller's action.
    // A live connection for a unit: reach, and probe one that was not just made.
    QCoro::Task<Reached> getConnection(qint64 deadline);
    // The deadline for the statements on a connection `at` reached: a
    // connection just made leaves them at least afterConnectMs.
    qint64 statementsDeadline(const Reached &at, qint64 deadline) const;
    std::shared_ptr<Completion<DbConnection::OpenOutcome>> createConnection(qint64 deadline);
    void resetConnection();
    // One run of a unit, holding the queue.
    struct UnitRun {
        bool committed = false;
        UnitFailure failure;
        std::exception_ptr error;
    };
    enum class UnitKind { Writes, ReadsSnapshot };
    QCoro::Task<void> runUnit(std::function<QCoro::Task<void>(Transaction &)> unit, UnitKind kind);
    QCoro::Task<UnitRun> runUnitOnce(std::function<QCoro::Task<void>(Transaction &)> unit, qint64 deadline,
                                     UnitKind kind);
    // Ends the server thread of a command (a probe or a statement) given up
    // on after it reached the server, in the background: the caller goes on
    // at once.
    void endStalledInBackground(const std::shared_ptr<DbConnection> &connection, const CommandOutcome &out);
    // Ends the server thread of a connection given up on, in the background
    // (see endServerThread), so that what it runs stops and its locks go.
    void endThreadInBackground(const std::shared_ptr<DbConnection> &connection);
    // The same within what is left of `deadline`; false when it did not get
    // there (no time left, or no answer).
    QCoro::Task<bool> endThreadOf(std::shared_ptr<DbConnection> connection, qint64 deadline);
    // Unavailable: the server that has to tell refused to serve
    // (kNodeNotReadyError); asking it again cannot settle anything until it
    // is back with the others of its cluster.
    enum class CommitState { Committed, NotCommitted, Unknown, Unavailable };
    QCoro::Task<CommitState> settleCommit(std::shared_ptr<DbConnection> connection, QString token, qint64 deadline);
    // What is left of `deadline` for a wait of at most `limitMs`, at least `floorMs`.
    static int left(int limitMs, qint64 deadline, int floorMs = 1);
    // The same for a statement: never less than one can use.
    static int leftForStatement(int limitMs, qint64 deadline);
    qint64 actionDeadline() const;
    qint64 now() const { return _clock(); }

    DbSettings _settings;
    Limits _limits;
    Clock _clock;
    std::shared_ptr<DbConnection> _connection;
    std::shared_ptr<Completion<DbConnection::OpenOutcome>> _pending;
    std::optional<qint64> _lastUse;
    AsyncQueue _queue;
    quint64 _generation = 0; // moves at every reset
    int _connectionsMade = 0;
    std::optional<qint64> _lastPrune; // old commit tokens deleted
    std::function<void(const QString &)> _statementHook;
};

} // namespace velmora
