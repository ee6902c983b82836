#include "engine/infra/mysql_service.h"

#include "engine/logs/log.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <exception>

namespace velmora {

namespace {

qint64 monotonicMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Statements that only read may be sent again after a failure; anything else
// only when it certainly did not take effect. Asked for every statement, so a
// plain scan: blanks, opening parentheses, blanks, then the first word.
bool isReadOnly(const QString &sql) {
    auto isBlank = [](QChar c) {
        const char16_t u = c.unicode();
        return u == ' ' || (u >= '\t' && u <= '\r');
    };
    auto isWordChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    };
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && isBlank(sql[i]))
        ++i;
    while (i < n && sql[i] == u'(')
        ++i;
    while (i < n && isBlank(sql[i]))
        ++i;
    const qsizetype start = i;
    while (i < n && isWordChar(sql[i]))
        ++i;
    const QStringView word = QStringView(sql).mid(start, i - start);
    for (const char *readWord : {"SELECT", "SHOW", "DESCRIBE", "EXPLAIN"})
        if (word.compare(QLatin1StringView(readWord), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A short connection of its own to the same server, with the same verified TLS.
QCoro::Task<std::shared_ptr<DbConnection>> openSide(DbSettings settings, DbConnection::Limits limits, int handshakeMs) {
    auto attempt = DbConnection::open(settings, limits, handshakeMs);
    const auto out = co_await CompletionAwaiter<DbConnection::OpenOutcome>(attempt);
    co_return out.connection;
}

// Ends the server's thread of a connection the client gave up on, so that its
// statement stops and its transaction's locks go. True when the server took
// the order or the thread was gone already. Behind the one address of a
// cluster the side connection may reach another node, where the same number
// is some other connection's: nothing is ended there. The connection is held
// until the order has been answered: closing it meanwhile would end the
// thread too, and its number could be reused for a new connection.
QCoro::Task<bool> endServerThread(std::shared_ptr<DbConnection> connection, DbConnection::Limits limits,
                                  int handshakeMs, int commandMs) {
    const unsigned long threadId = connection->threadId();
    if (threadId == 0)
        co_return false;
    try {
        auto side = co_await openSide(connection->settings(), limits, handshakeMs);
        if (!side || side->serverIdentity() != connection->serverIdentity())
            co_return false;
        const CommandOutcome out = co_await DbConnection::run(
            side, QStringLiteral("KILL :thread"), {{QStringLiteral("thread"), qulonglong(threadId)}}, commandMs);
        co_return out.ok || out.errorNumber == 1094; // 1094: no such thread
    } catch (...) {
        co_return false;
    }
}

QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("(no message)");
    }
}

constexpr qint64 kPruneEveryMicros = 3'600'000'000; // an hour
// A statement is never sent with less time than this, even when the action's
// time is nearly out: with less, a sound server could not answer it either.
constexpr int kStatementFloorMs = 250;

// Whether a statement sent now would still have its least time before `deadline`.
bool hasTimeForStatement(qint64 deadline) { return monotonicMicros() + qint64(kStatementFloorMs) * 1000 <= deadline; }

} // namespace

MySQLService &MySQLService::instance() {
    static MySQLService *service = new MySQLService(); // lives as long as the process
    return *service;
}

MySQLService::MySQLService(std::optional<DbSettings> settings)
    : _settings(settings ? *settings : Settings::current().db), _clock(monotonicMicros) {}

MySQLService::~MySQLService() = default;

bool MySQLService::isConnectionError(const QString &message, unsigned int errorNumber) {
    switch (errorNumber) {
    case 2002: // cannot connect through the socket
    case 2003: // cannot connect to the server
    case 2005: // unknown server host
    case 2006: // server has gone away
    case 2011: // TCP/IP error
    case 2013: // lost connection during a query
    case 2026: // TLS error
    case 2055: // lost connection, with the system error
    case 1053: // the server is shutting down
    case 1927: // the connection was killed
        return true;
    default: break;
    }
    // The words, for errors that carry no number (the service's own) or one not listed.
    const QString t = message.toLower();
    return t.contains(QLatin1String("connection")) || t.contains(QLatin1String("socket")) ||
           t.contains(QLatin1String("closed")) || t.contains(QLatin1String("timeout")) ||
           t.contains(QLatin1String("broken pipe")) || t.contains(QLatin1String("gone away"));
}

int MySQLService::left(int limitMs, qint64 deadline, int floorMs) {
    const qint64 remaining = (deadline - monotonicMicros()) / 1000;
    return int(std::clamp<qint64>(remaining, qMin(floorMs, limitMs), limitMs));
}

int MySQLService::leftForStatement(int limitMs, qint64 deadline) { return left(limitMs, deadline, kStatementFloorMs); }

qint64 MySQLService::statementsDeadline(const Reached &at, qint64 deadline) const {
    if (!at.made)
        return deadline;
    return std::max(deadline, monotonicMicros() + qint64(_limits.afterConnectMs) * 1000);
}

qint64 MySQLService::actionDeadline() const { return monotonicMicros() + qint64(_limits.actionMs) * 1000; }

std::shared_ptr<Completion<DbConnection::OpenOutcome>> MySQLService::createConnection(qint64 deadline) {
    ++_connectionsMade;
    return DbConnection::open(_settings, _limits.connection, left(_limits.handshakeMs, deadline));
}

void MySQLService::resetConnection() {
    // A connection with a command still running closes itself once the command
    // has finished and nothing holds it any more.
    _connection.reset();
    _pending.reset();
    _lastUse.reset();
    ++_generation;
    _queue.reset();
}

void MySQLService::endStalledInBackground(const std::shared_ptr<DbConnection> &connection, const CommandOutcome &out) {
    if (out.timedOut && out.mayHaveReachedServer)
        endThreadInBackground(connection);
}

QCoro::Task<bool> MySQLService::endThreadOf(std::shared_ptr<DbConnection> connection, qint64 deadline) {
    if (!hasTimeForStatement(deadline))
        co_return false;
    co_return co_await endServerThread(connection, _limits.connection, left(_limits.handshakeMs, deadline),
                                       leftForStatement(_limits.probeMs, deadline));
}

void MySQLService::endThreadInBackground(const std::shared_ptr<DbConnection> &connection) {
    // The task runs on by itself: it holds copies of what it needs, not the service.
    endServerThread(connection, _limits.connection, _limits.handshakeMs, _limits.probeMs);
}

QCoro::Task<MySQLService::Reached> MySQLService::reach(qint64 deadline) {
    if (_connection) {
        if (!_connection->isSpoiled() && !(_lastUse && now() - *_lastUse > _limits.idleMicros))
            co_return Reached{_connection, false};
        resetConnection();
    }
    if (_pending) {
        auto attempt = _pending;
        const auto out =
            co_await CompletionAwaiter<DbConnection::OpenOutcome>(attempt, left(_limits.handshakeMs, deadline), [] {
                return DbConnection::OpenOutcome{
                    {}, QStringLiteral("Connection timeout: the server did not answer in time"), 0};
            });
        if (!out.connection)
            throw DbError(out.error, out.errorNumber);
        co_return Reached{out.connection, true};
    }
    const quint64 generation = _generation;
    auto attempt = createConnection(deadline);
    _pending = attempt;
    const auto out = co_await CompletionAwaiter<DbConnection::OpenOutcome>(attempt);
    // An attempt that a reset overtook serves its own waiters but does not
    // become the current connection over a newer one.
    const bool current = generation == _generation && _pending == attempt;
    if (current)
        _pending.reset();
    if (!out.connection)
        throw DbError(out.error, out.errorNumber);
    if (current) {
        _connection = out.connection;
        _lastUse = now();
    }
    co_return Reached{out.connection, true};
}

QCoro::Task<MySQLService::Reached> MySQLService::getConnection(qint64 deadline) {
    const Reached first = co_await reach(deadline);
    if (first.made)
        co_return first;
    const CommandOutcome out = co_await DbConnection::run(first.connection, QStringLiteral("SELECT 1"), {},
                                                          leftForStatement(_limits.probeMs, deadline));
    if (out.ok && !first.connection->isSpoiled())
        co_return first;
    endStalledInBackground(first.connection, out);
    if (_connection != first.connection && _connection) // somebody replaced it meanwhile
        co_return Reached{_connection, false};
    if (_connection == first.connection)
        resetConnection();
    co_return co_await reach(deadline);
}

QCoro::Task<void> MySQLService::warmUp() {
    co_await travel(Stop::ProbeStepConnection, Stop::TaskConnection, {}, {}, actionDeadline());
}

// One statement's road, the same for every statement:
//
//   execute --(probe step)--> queue --> statementTask --> travel --> DbConnection::runSteps
//     --> runStepsOn (step_runner) --> the worker's job (connection_worker) --> the answers
//     back through the hand-over and the event loop --> travel --> statementTask --> caller
//
// The probe step runs outside the queue, so it may reset a service whose
// queued statement hangs: a statement asked for after a reset does not wait
// behind it. When nothing is queued it has nothing to overtake, and the road
// is travelled whole in the queue: the same commands in the same order, the
// probe step's included, go to the worker as one run.
QCoro::Task<QueryResult> MySQLService::execute(QString sql, Params params) {
    checkParameters(sql, params); // a missing name fails here, before anything is sent
    // The time counts from when the statement's turn comes: a wait behind the
    // program's own earlier statements is theirs.
    Stop from = Stop::ProbeStepConnection;
    if (!_queue.isIdle()) {
        co_await travel(Stop::ProbeStepConnection, Stop::TaskConnection, {}, {}, actionDeadline());
        from = Stop::TaskConnection;
    }
    co_return co_await _queue.run<QueryResult>([this, sql, params, from] {
        if (_statementHook)
            _statementHook(sql);
        return statementTask(sql, params, actionDeadline(), from);
    });
}

QCoro::Task<CommandOutcome> MySQLService::travel(Stop from, Stop until, QString sql, Params params, qint64 deadline) {
    auto after = [](Stop stop) { return Stop(int(stop) + 1); };
    const bool toStatement = until > Stop::Statement;
    Stop next = from;
    while (next < until) {
        Reached at;
        try {
            at = co_await reach(deadline);
        } catch (const DbError &) {
            if (next >= Stop::TaskConnection)
                throw;
            resetConnection(); // the probe step's failure is not reported
            next = Stop::TaskConnection;
            continue;
        }
        // A connection stop that made its connection does not probe it.
        if (at.made && (next == Stop::ProbeStepConnection || next == Stop::TaskConnection))
            next = after(next);
        if (next >= until)
            break;
        const qint64 statementsUntil = statementsDeadline(at, deadline);
        std::vector<DbConnection::Step> steps;
        // The first step's limit counts from now, the others from their start:
        // each is bounded by what is left of the action.
        const int probeMs = leftForStatement(_limits.probeMs, statementsUntil);
        const Stop lastProbe = std::min(until, Stop::Statement);
        for (Stop s = next; s < lastProbe; s = after(s))
            steps.push_back({QStringLiteral("SELECT 1"), {}, probeMs, !steps.empty()});
        const size_t probes = steps.size();
        // The probes go to the server together, and so does a statement that
        // only reads: its answer counts only after every probe has answered,
        // and a read that went out on a failing connection is simply read
        // again on the new one. Anything else is sent only after the probes'
        // answers.
        if (toStatement)
            steps.push_back({sql, params, leftForStatement(_limits.statementMs, statementsUntil), isReadOnly(sql)});
        std::vector<CommandOutcome> out = co_await DbConnection::runSteps(at.connection, std::move(steps));
        if (out.size() > probes) {
            endStalledInBackground(at.connection, out.back()); // so it keeps no lock; the caller is told now
            co_return std::move(out.back());
        }
        if (out.back().ok)
            break; // every probe answered, and the road stops before the statement
        // A probe failed: the connection is replaced, and the road goes on
        // past the stop that failed, as the probe step and the statement task
        // each go on after their own failures.
        const Stop failed = Stop(int(next) + int(out.size()) - 1);
        endStalledInBackground(at.connection, out.back());
        if (_connection == at.connection)
            resetConnection();
        next = failed == Stop::ProbeStepConnection ? Stop::ProbeStepProbe : Stop::Statement;
    }
    CommandOutcome passed;
    passed.ok = true;
    co_return passed;
}

QCoro::Task<QueryResult> MySQLService::statementTask(QString sql, Params params, qint64 deadline, Stop from) {
    CommandOutcome first;
    try {
        first = co_await travel(from, Stop::End, sql, params, deadline);
    } catch (const DbError &e) {
        first.ok = false;
        first.error = e.message();
        first.errorNumber = e.errorNumber();
        first.mayHaveReachedServer = false;
    }
    if (first.ok) {
        _lastUse = now();
        co_return std::move(first.result);
    }
    if (!isConnectionError(first.error, first.errorNumber))
        throw DbError(first.error, first.errorNumber);
    // A write that may have taken effect is not sent twice.
    if (!isReadOnly(sql) && first.mayHaveReachedServer && !first.serverRolledBack()) {
        resetConnection();
        throw DbError(first.error, first.errorNumber);
    }
    // Once more, on a new connection: the task's connection stop makes it.
    resetConnection();
    CommandOutcome second = co_await travel(Stop::TaskConnection, Stop::End, sql, params, deadline);
    if (!second.ok) {
        if (isConnectionError(second.error, second.errorNumber))
            resetConnection();
        throw DbError(second.error, second.errorNumber);
    }
    _lastUse = now();
    co_return std::move(second.result);
}

QCoro::Task<void> MySQLService::transaction(std::function<QCoro::Task<void>(Transaction &)> unit) {
    co_await runUnit(std::move(unit), UnitKind::Writes);
}

QCoro::Task<void> MySQLService::snapshot(std::function<QCoro::Task<void>(Transaction &)> unit) {
    co_await runUnit(std::move(unit), UnitKind::ReadsSnapshot);
}

namespace {
QCoro::Task<void> readEach(Transaction &tx, QList<MySQLService::Read> reads,
                           std::shared_ptr<QList<QueryResult>> results) {
    results->clear(); // a run that follows an undone one reads everything again
    for (const MySQLService::Read &read : reads)
        results->append(co_await tx.execute(read.sql, read.params));
}
} // namespace

QCoro::Task<QList<QueryResult>> MySQLService::readTogether(QList<Read> reads) {
    for (const Read &read : reads)
        checkParameters(read.sql, read.params);
    auto results = std::make_shared<QList<QueryResult>>();
    co_await snapshot([reads, results](Transaction &tx) { return readEach(tx, reads, results); });
    co_return std::move(*results);
}

QCoro::Task<void> MySQLService::runUnit(std::function<QCoro::Task<void>(Transaction &)> unit, UnitKind kind) {
    // Both count from when the first run's turn comes: a wait behind the
    // program's own earlier statements is theirs.
    struct Times {
        qint64 deadline = 0;   // real time: every wait of every run
        qint64 started = 0;    // the service's clock: the re-run budget
        qint64 runStarted = 0; // the same clock
    };
    auto times = std::make_shared<std::optional<Times>>();
    QHash<unsigned int, int> endedBy; // error number: runs it ended
    int refusedInARow = 0;
    for (int run = 1;; ++run) {
        UnitRun out = co_await _queue.run<UnitRun>([this, unit, times, kind] {
            if (!*times)
                *times = Times{actionDeadline(), now(), 0};
            (*times)->runStarted = now();
            return runUnitOnce(unit, (*times)->deadline, kind);
        });
        if (out.committed)
            co_return;
        // A read that found no server fails at once, as a single statement
        // does: only a connection lost under it runs it again.
        if (kind == UnitKind::ReadsSnapshot && out.failure.noConnection)
            std::rethrow_exception(out.error);
        out.failure.earlierRunsWithThisError = endedBy.value(out.failure.errorNumber);
        ++endedBy[out.failure.errorNumber];
        refusedInARow = out.failure.refusedInARow > 0 ? refusedInARow + 1 : 0;
        out.failure.refusedInARow = refusedInARow;
        const Times &at = **times;
        const qint64 t = now();
        const std::optional<int> pause =
            _limits.rerun.pauseBeforeNext(out.failure, run, at.started, t - at.runStarted, t);
        if (!pause || monotonicMicros() + qint64(*pause) * 1000 >= at.deadline)
            std::rethrow_exception(out.error);
        qCInfo(logs::db, "a unit was undone (error %u%s: %s); running it again", out.failure.errorNumber,
               out.failure.lostBeforeCommit ? ", connection lost before its COMMIT" : "",
               qPrintable(messageOf(out.error)));
        // Outside the queue: other statements go on during the pause.
        co_await QCoro::sleepFor(std::chrono::milliseconds(*pause));
    }
}

namespace {
QCoro::Task<void> writeUnit(Transaction &tx, QString sql, Params params, std::shared_ptr<QueryResult> result) {
    *result = co_await tx.execute(std::move(sql), std::move(params));
}
} // namespace

QCoro::Task<QueryResult> MySQLService::write(QString sql, Params params) {
    checkParameters(sql, params);
    auto result = std::make_shared<QueryResult>();
    co_await transaction([sql, params, result](Transaction &tx) { return writeUnit(tx, sql, params, result); });
    co_return std::move(*result);
}

QCoro::Task<MySQLService::UnitRun> MySQLService::runUnitOnce(std::function<QCoro::Task<void>(Transaction &)> unit,
                                                             qint64 deadline, UnitKind kind) {
    UnitRun run;
    std::shared_ptr<DbConnection> connection;
    try {
        const Reached at = co_await getConnection(deadline);
        connection = at.connection;
        deadline = statementsDeadline(at, deadline);
    } catch (const DbError &e) {
        // Nothing was sent: the unit may simply run again, unless nothing
        // listens where the server should be.
        run.failure.errorNumber = e.errorNumber();
        run.failure.lostBeforeCommit = isConnectionError(e.message(), e.errorNumber());
        run.failure.noConnection = true;
        run.failure.refusedInARow = DbConnection::isRefusal(e.message(), e.errorNumber()) ? 1 : 0;
        run.error = std::current_exception();
        co_return run;
    }
    Transaction tx(this, connection, deadline);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::exception_ptr failure;
    unsigned int failureNumber = 0;
    bool commitSent = false;
    CommandOutcome commit;
    try {
        if (kind == UnitKind::ReadsSnapshot) {
            co_await tx.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"));
        } else {
            co_await tx.execute(QStringLiteral("START TRANSACTION"));
            co_await tx.execute(QStringLiteral("INSERT INTO commitTokens(token, madeAt) VALUES(:token, NOW(6))"),
                                {{QStringLiteral("token"), token}});
        }
        co_await unit(tx);
        // A unit that went on after one of its statements failed is not
        // committed: the server may have ended its transaction already.
        if (tx._broken || tx._serverRolledBack || tx._unavailable)
            throw DbError(QStringLiteral("The transaction was ended by an earlier failure"));
        commitSent = true;
        commit = co_await DbConnection::run(connection, QStringLiteral("COMMIT"), {},
                                            leftForStatement(_limits.statementMs, deadline));
    } catch (const DbError &e) {
        failure = std::current_exception();
        failureNumber = e.errorNumber();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && commit.ok) {
        _lastUse = now();
        if (!_lastPrune || now() - *_lastPrune > kPruneEveryMicros) {
            _lastPrune = now();
            // Tokens are looked up only right after their own COMMIT.
            co_await DbConnection::run(
                connection,
                QStringLiteral(
                    "DELETE FROM commitTokens WHERE madeAt < NOW(6) - INTERVAL 1 DAY ORDER BY madeAt LIMIT 1000"),
                {}, leftForStatement(_limits.statementMs, deadline));
        }
        run.committed = true;
        co_return run;
    }
    if (commitSent && !failure && kind == UnitKind::ReadsSnapshot) {
        // Nothing was written, so there is nothing to settle: the rows the
        // unit read stand. A connection that failed its COMMIT is not reused,
        // and a COMMIT given up on is ended on the server, off the user's path.
        if (!commit.ok && (commit.timedOut || isConnectionError(commit.error, commit.errorNumber))) {
            if (commit.timedOut)
                endThreadInBackground(connection);
            if (_connection == connection)
                resetConnection();
        } else {
            _lastUse = now();
        }
        run.committed = true;
        co_return run;
    }
    if (commitSent && !failure) {
        const bool clean = !commit.timedOut && commit.errorNumber != 0 && commit.errorNumber < 2000 &&
                           !isConnectionError(commit.error, commit.errorNumber);
        if (!clean) {
            // The server may or may not have committed: the token alone says
            // which, before anyone is told.
            if (_connection == connection)
                resetConnection();
            const CommitState state = co_await settleCommit(connection, token, deadline);
            if (state == CommitState::Committed) {
                run.committed = true;
                co_return run;
            }
            if (state == CommitState::NotCommitted)
                run.error = std::make_exception_ptr(DbError(commit.error, commit.errorNumber));
            else if (state == CommitState::Unavailable)
                run.error = std::make_exception_ptr(CommitOutcomeUnknown(
                    QStringLiteral("The database server stopped serving before it confirmed whether the changes "
                                   "were saved: ") +
                        commit.error,
                    kNodeNotReadyError));
            else
                run.error = std::make_exception_ptr(CommitOutcomeUnknown(
                    QStringLiteral("The database server did not confirm whether the changes were saved: ") +
                        commit.error,
                    commit.errorNumber));
            co_return run; // the token decided: never run again
        }
        // The server refused the COMMIT itself and rolled the unit back (a
        // cluster's conflict shows here as a deadlock).
        if (commit.serverRolledBack() || RerunPolicy::isHeldElsewhere(commit.errorNumber)) {
            tx._serverRolledBack = true;
            tx._rolledBackBy = commit.errorNumber;
        }
        // A COMMIT refused as a whole by a node that cannot serve never began:
        // nothing of the unit reached the others.
        if (commit.errorNumber == kNodeNotReadyError) {
            tx._unavailable = true;
            tx._unavailableError = commit.error;
        }
        failureNumber = commit.errorNumber;
        failure = std::make_exception_ptr(DbError(commit.error, commit.errorNumber));
    }
    if (tx._unavailable) {
        // The server refuses the ROLLBACK and the KILL alike: dropping the
        // connection ends whatever it holds open for the unit. Nothing was
        // stored, and the unit fails at once (see RerunPolicy).
        if (_connection == connection)
            resetConnection();
        qCInfo(logs::db, "the database server refused to serve the unit: %s", qPrintable(tx._unavailableError));
        run.error = std::make_exception_ptr(DbError(tx._unavailableError, kNodeNotReadyError));
        run.failure.errorNumber = kNodeNotReadyError;
        co_return run;
    }
    // Once the action's time is up the user is told at once: the connection
    // is dropped instead of rolled back, and the server ends what it holds.
    if (!hasTimeForStatement(deadline))
        tx._broken = true;
    if (!tx._broken) {
        const CommandOutcome out = co_await DbConnection::run(connection, QStringLiteral("ROLLBACK"), {},
                                                              leftForStatement(_limits.statementMs, deadline));
        if (!out.ok)
            tx._broken = true;
    }
    if (tx._broken) {
        // Whatever the server still runs or holds for this unit ends: before
        // a run that may follow, within the action's time, so that it finds
        // the rows free; otherwise off the user's path.
        const bool ended = !commitSent && co_await endThreadOf(connection, deadline);
        if (!ended)
            endThreadInBackground(connection);
        // Dropping the connection makes the server discard whatever is still open.
        if (_connection == connection)
            resetConnection();
    }
    run.error = failure;
    run.failure.errorNumber = failureNumber;
    // No COMMIT was sent: whatever became of the connection, the server rolls
    // the unit back, so it may run again on a fresh one.
    run.failure.lostBeforeCommit = tx._broken && !commitSent;
    run.failure.checkedRowArrived = tx._checkedRowArrived;
    if (tx._serverRolledBack)
        run.failure.errorNumber = tx._rolledBackBy; // whatever the unit made of it
    else if (!run.failure.lostBeforeCommit && !run.failure.checkedRowArrived &&
             (failureNumber == 0 || failureNumber != tx._statementError))
        run.failure.errorNumber = 0; // the unit's own failure: it stands
    // Otherwise a statement's refusal that the unit let through: the policy
    // decides on its number.
    co_return run;
}

QCoro::Task<MySQLService::CommitState> MySQLService::settleCommit(std::shared_ptr<DbConnection> connection,
                                                                  QString token, qint64 deadline) {
    const DbSettings settings = connection->settings();
    const unsigned long thread = connection->threadId();
    // Real time, whatever clock the service was given: its own time after
    // the action's, so that a COMMIT that timed out at the action's end is
    // still settled (see Limits::settleMs).
    const qint64 until = std::max(monotonicMicros(), deadline) + qint64(_limits.settleMs) * 1000;
    auto upTo = [until](int limitMs) {
        return int(std::clamp<qint64>((until - monotonicMicros()) / 1000, 1, qMax(1, limitMs)));
    };
    bool ended = false;
    while (!ended && monotonicMicros() < until) {
        std::shared_ptr<DbConnection> side;
        try {
            side = co_await openSide(settings, _limits.connection, upTo(_limits.handshakeMs));
        } catch (...) {
        }
        if (side && side->serverIdentity() != connection->serverIdentity()) {
            // Another node of a cluster: the old thread is not there to end,
            // and its COMMIT may still come. Only a token that has arrived by
            // replication settles it; otherwise look again, maybe there. The
            // read waits until the node has applied what the cluster
            // committed before it (a server without the setting just reads).
            co_await DbConnection::run(side, QStringLiteral("SET SESSION wsrep_sync_wait = 1"), {},
                                       upTo(_limits.probeMs));
            const CommandOutcome found = co_await DbConnection::run(
                side, QStringLiteral("SELECT COUNT(*) FROM commitTokens WHERE token = :token"),
                {{QStringLiteral("token"), token}}, upTo(_limits.settleMs));
            if (found.ok && !found.result.isEmpty() && found.result.first().at(0) != QStringLiteral("0"))
                co_return CommitState::Committed;
            if (found.errorNumber == kNodeNotReadyError)
                co_return CommitState::Unavailable;
        } else if (side) {
            // End the old thread, wait until the server has let it go (its
            // COMMIT then either happened or never will), and read the token.
            // A node cut off from the others of its cluster refuses the KILL
            // and the look-up alike, however often it is asked: it cannot
            // tell, and the COMMIT may have reached the others before the cut.
            const CommandOutcome kill =
                co_await DbConnection::run(side, QStringLiteral("KILL :thread"),
                                           {{QStringLiteral("thread"), qulonglong(thread)}}, upTo(_limits.probeMs));
            if (kill.errorNumber == kNodeNotReadyError)
                co_return CommitState::Unavailable;
            if (kill.ok || kill.errorNumber == 1094) {
                while (monotonicMicros() < until) {
                    const CommandOutcome still = co_await DbConnection::run(
                        side, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :thread"),
                        {{QStringLiteral("thread"), qulonglong(thread)}}, upTo(_limits.probeMs));
                    if (still.errorNumber == kNodeNotReadyError)
                        co_return CommitState::Unavailable;
                    if (!still.ok)
                        break;
                    if (!still.result.isEmpty() && still.result.first().at(0) == QStringLiteral("0")) {
                        ended = true;
                        break;
                    }
                    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
                }
            }
            if (ended) {
                const CommandOutcome found = co_await DbConnection::run(
                    side, QStringLiteral("SELECT COUNT(*) FROM commitTokens WHERE token = :token"),
                    {{QStringLiteral("token"), token}}, upTo(_limits.statementMs));
                if (found.ok && !found.result.isEmpty())
                    co_return found.result.first().at(0) == QStringLiteral("0") ? CommitState::NotCommitted
                                                                                : CommitState::Committed;
                if (found.errorNumber == kNodeNotReadyError)
                    co_return CommitState::Unavailable;
                ended = false; // the look-up failed: try again on a new connection
            }
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    }
    co_return CommitState::Unknown;
}

QCoro::Task<QueryResult> Transaction::insertChecked(QString sql, Params params) {
    try {
        co_return co_await execute(std::move(sql), std::move(params));
    } catch (const DbError &e) {
        if (e.errorNumber() == kDuplicateKeyError)
            _checkedRowArrived = true;
        throw;
    }
}

QCoro::Task<QueryResult> Transaction::execute(QString sql, Params params) {
    // After a deadlock the server has ended the transaction: a further
    // statement would run, and commit, on its own.
    if (_unavailable)
        throw DbError(_unavailableError, kNodeNotReadyError);
    if (_broken || _serverRolledBack)
        throw DbError(QStringLiteral("The transaction was ended by an earlier failure"));
    checkParameters(sql, params);
    if (_service->_statementHook)
        _service->_statementHook(sql);
    CommandOutcome out = co_await DbConnection::run(
        _connection, sql, params, MySQLService::leftForStatement(_service->_limits.statementMs, _deadline));
    if (!out.ok) {
        if (out.serverRolledBack() || RerunPolicy::isHeldElsewhere(out.errorNumber)) {
            _serverRolledBack = true; // the connection stays; the unit may run again
            _rolledBackBy = out.errorNumber;
        } else if (out.errorNumber == kNodeNotReadyError) {
            _unavailable = true;
            _unavailableError = out.error;
        } else if (out.timedOut || MySQLService::isConnectionError(out.error, out.errorNumber))
            _broken = true; // the server's side of the transaction is gone or unknown
        _statementError = out.errorNumber;
        throw DbError(out.error, out.errorNumber);
    }
    co_return std::move(out.result);
}

} // namespace velmora
