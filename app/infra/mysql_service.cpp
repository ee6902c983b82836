#include "infra/mysql_service.h"

#include <QRegularExpression>
#include <chrono>
#include <exception>

namespace velmora {

namespace {

qint64 monotonicMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Statements that only read may be sent again after a failure; anything else
// only when it certainly did not take effect.
bool isReadOnly(const QString &sql) {
    static const QRegularExpression lead(QStringLiteral(R"(^\s*\(*\s*(\w+))"));
    const auto m = lead.match(sql);
    if (!m.hasMatch())
        return false;
    const QString word = m.captured(1).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("SHOW") ||
           word == QLatin1String("DESCRIBE") || word == QLatin1String("EXPLAIN");
}

} // namespace

MySQLService &MySQLService::instance() {
    static MySQLService *service = new MySQLService(); // lives as long as the process
    return *service;
}

MySQLService::MySQLService(std::optional<DbSettings> settings)
    : _settings(settings ? *settings : Settings::current().db), _clock(monotonicMicros) {}

MySQLService::~MySQLService() = default;

bool MySQLService::isConnectionError(const QString &message) {
    const QString t = message.toLower();
    return t.contains(QLatin1String("connection")) || t.contains(QLatin1String("socket")) ||
           t.contains(QLatin1String("closed")) || t.contains(QLatin1String("timeout")) ||
           t.contains(QLatin1String("broken pipe"));
}

std::shared_ptr<Completion<DbConnection::OpenOutcome>> MySQLService::createConnection() {
    ++_connectionsMade;
    return DbConnection::open(_settings, _limits.connection, _limits.handshakeMs);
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

QCoro::Task<bool> MySQLService::probe(std::shared_ptr<DbConnection> connection) {
    const CommandOutcome out =
        co_await DbConnection::run(connection, QStringLiteral("SELECT 1"), {}, _limits.probeMs);
    co_return out.ok;
}

QCoro::Task<std::shared_ptr<DbConnection>> MySQLService::getConnection() {
    const qint64 t = now();
    if (_connection) {
        if (_connection->isSpoiled() || (_lastUse && t - *_lastUse > _limits.idleMicros)) {
            resetConnection();
        } else {
            auto current = _connection;
            if (co_await probe(current) && !current->isSpoiled())
                co_return current;
            if (_connection == current) // nobody replaced it meanwhile
                resetConnection();
            else if (_connection)
                co_return _connection;
        }
    }
    if (_pending) {
        auto attempt = _pending;
        const auto out = co_await CompletionAwaiter<DbConnection::OpenOutcome>(attempt);
        if (!out.connection)
            throw DbError(out.error, out.errorNumber);
        co_return out.connection;
    }
    const quint64 generation = _generation;
    auto attempt = createConnection();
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
    co_return out.connection;
}

QCoro::Task<void> MySQLService::checkConnection() {
    bool alive = false;
    try {
        auto c = co_await getConnection();
        alive = co_await probe(c);
    } catch (...) {
        alive = false;
    }
    if (!alive)
        resetConnection();
}

QCoro::Task<void> MySQLService::warmUp() { co_await checkConnection(); }

QCoro::Task<QueryResult> MySQLService::execute(QString sql, Params params) {
    checkParameters(sql, params); // a missing name fails here, before anything is sent
    if (canRunAtOnce())
        co_return co_await _queue.run<QueryResult>([this, sql, params] { return quickStatementTask(sql, params); });
    co_await checkConnection();     // outside the queue; its failure is not reported
    co_return co_await _queue.run<QueryResult>([this, sql, params] { return statementTask(sql, params); });
}

bool MySQLService::canRunAtOnce() const {
    return _queue.isIdle() && _connection && !_pending && !_connection->isSpoiled() && !_connection->isBusy() &&
           !(_lastUse && now() - *_lastUse > _limits.idleMicros);
}

// The same commands in the same order as the ordinary road (the probe inside
// the probe step's getConnection, the probe step's own probe, the probe inside
// the statement task's getConnection, the statement), handed to the worker as
// one job. When a probe fails, the road goes on from there as usual.
QCoro::Task<QueryResult> MySQLService::quickStatementTask(QString sql, Params params) {
    auto c = _connection;
    const QString probeSql = QStringLiteral("SELECT 1");
    std::vector<CommandOutcome> out = co_await DbConnection::runSteps(c, {{probeSql, {}, _limits.probeMs},
                                                                           {probeSql, {}, _limits.probeMs},
                                                                           {probeSql, {}, _limits.probeMs},
                                                                           {sql, params, _limits.statementMs}});
    if (out.size() == 4) {
        if (out[3].ok) {
            _lastUse = now();
            co_return std::move(out[3].result);
        }
        co_return co_await statementTask(sql, params, std::move(out[3]));
    }
    // A probe failed: the connection is replaced, as the ordinary road does.
    if (_connection == c)
        resetConnection();
    if (out.size() <= 1) // the first probe: the probe step still checks the new connection
        co_await checkConnection();
    co_return co_await statementTask(sql, params);
}

QCoro::Task<QueryResult> MySQLService::statementTask(QString sql, Params params, std::optional<CommandOutcome> given) {
    CommandOutcome first;
    if (given) {
        first = std::move(*given);
    } else {
        try {
            auto c = co_await getConnection();
            first = co_await DbConnection::run(c, sql, params, _limits.statementMs);
        } catch (const DbError &e) {
            first.ok = false;
            first.error = e.message();
            first.errorNumber = e.errorNumber();
            first.mayHaveReachedServer = false;
        }
    }
    if (first.ok) {
        _lastUse = now();
        co_return std::move(first.result);
    }
    if (!isConnectionError(first.error))
        throw DbError(first.error, first.errorNumber);
    // A write that may have taken effect is not sent twice.
    if (!isReadOnly(sql) && first.mayHaveReachedServer && !first.serverRolledBack()) {
        resetConnection();
        throw DbError(first.error, first.errorNumber);
    }
    resetConnection();
    auto c = co_await getConnection();
    CommandOutcome second = co_await DbConnection::run(c, sql, params, _limits.statementMs);
    if (!second.ok) {
        if (isConnectionError(second.error))
            resetConnection();
        throw DbError(second.error, second.errorNumber);
    }
    _lastUse = now();
    co_return std::move(second.result);
}

QCoro::Task<void> MySQLService::transaction(std::function<QCoro::Task<void>(Transaction &)> unit) {
    co_await _queue.run<void>([this, unit] { return transactionTask(unit); });
}

QCoro::Task<void> MySQLService::transactionTask(std::function<QCoro::Task<void>(Transaction &)> unit) {
    auto connection = co_await getConnection();
    Transaction tx(this, connection);
    std::exception_ptr failure;
    try {
        co_await tx.execute(QStringLiteral("START TRANSACTION"));
        co_await unit(tx);
        co_await tx.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        _lastUse = now();
        co_return;
    }
    if (!tx._broken) {
        const CommandOutcome out =
            co_await DbConnection::run(connection, QStringLiteral("ROLLBACK"), {}, _limits.statementMs);
        if (!out.ok)
            tx._broken = true;
    }
    // Dropping the connection makes the server discard whatever is still open.
    if (tx._broken && _connection == connection)
        resetConnection();
    std::rethrow_exception(failure);
}

QCoro::Task<QueryResult> Transaction::execute(QString sql, Params params) {
    if (_broken)
        throw DbError(QStringLiteral("The transaction was ended by an earlier failure"));
    checkParameters(sql, params);
    CommandOutcome out = co_await DbConnection::run(_connection, sql, params, _service->_limits.statementMs);
    if (!out.ok) {
        if (out.timedOut || MySQLService::isConnectionError(out.error) || out.serverRolledBack())
            _broken = true; // the server's side of the transaction is gone or unknown
        throw DbError(out.error, out.errorNumber);
    }
    co_return std::move(out.result);
}

} // namespace velmora
