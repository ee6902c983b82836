#include "engine/infra/step_runner.h"

#include "engine/infra/completion.h"
#include "engine/infra/connection_worker.h"
#include "engine/infra/db_error.h"
#include "engine/infra/deadlines.h"

#include <atomic>
#include <limits>
#include <optional>

#include <mysql.h>

namespace velmora {

namespace {

// The connector's side, on the worker thread.

// Renders a statement with the connection's own escaping; when it cannot be
// rendered, `failure` says why and nothing is to be sent.
std::optional<QByteArray> renderOnHandle(MYSQL *m, const QString &sql, const Params &params, CommandOutcome &failure) {
    try {
        return renderStatement(sql, params, [m](const QByteArray &text) {
            QByteArray escaped(text.size() * 2 + 1, Qt::Uninitialized);
            const unsigned long n =
                mysql_real_escape_string(m, escaped.data(), text.constData(), (unsigned long)text.size());
            escaped.truncate(qsizetype(n));
            return escaped;
        });
    } catch (const DbError &e) {
        failure.error = e.message();
        return std::nullopt;
    }
}

// The connector's last error as the outcome of a statement that was sent.
CommandOutcome connectorFailure(MYSQL *m) {
    CommandOutcome out;
    out.mayHaveReachedServer = true;
    out.error = QString::fromUtf8(mysql_error(m));
    out.errorNumber = mysql_errno(m);
    return out;
}

// The answer to a statement the server has answered: its rows, or what it changed.
CommandOutcome storedAnswer(MYSQL *m) {
    CommandOutcome out;
    out.mayHaveReachedServer = true;
    MYSQL_RES *res = mysql_store_result(m);
    if (res) {
        const unsigned int n = mysql_num_fields(res);
        QStringList columns;
        columns.reserve(qsizetype(n));
        MYSQL_FIELD *fields = mysql_fetch_fields(res);
        for (unsigned int i = 0; i < n; ++i)
            columns.append(QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length)));
        // The whole result goes into one buffer: first the room it needs (a
        // UTF-8 text never takes more UTF-16 units than bytes), then the texts.
        const auto rowCount = qsizetype(mysql_num_rows(res));
        qsizetype bytes = 0;
        while (mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            for (unsigned int i = 0; i < n; ++i)
                bytes += qsizetype(lengths[i]);
        }
        mysql_data_seek(res, 0);
        auto data = std::make_shared<QueryData>(std::move(columns));
        data->reserve(rowCount, bytes);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            for (unsigned int i = 0; i < n; ++i) {
                if (row[i])
                    data->appendUtf8(row[i], qsizetype(lengths[i]));
                else
                    data->appendNull();
            }
        }
        std::shared_ptr<const QueryData> shared = std::move(data);
        const qsizetype filled = shared->rowCount();
        out.result.rows.reserve(size_t(filled));
        for (qsizetype r = 0; r < filled; ++r)
            out.result.rows.emplace_back(shared, r);
        mysql_free_result(res);
        out.ok = true;
    } else if (mysql_field_count(m) == 0) {
        out.result.affectedRows = mysql_affected_rows(m);
        out.result.insertId = mysql_insert_id(m);
        out.ok = true;
    } else {
        return connectorFailure(m);
    }
    return out;
}

// Sends a statement without waiting for its answer; true when it went.
bool sendOnHandle(MYSQL *m, const QString &sql, const Params &params, CommandOutcome &failure) {
    const std::optional<QByteArray> statement = renderOnHandle(m, sql, params, failure);
    if (!statement)
        return false;
    if (mysql_send_query(m, statement->constData(), (unsigned long)statement->size())) {
        failure = connectorFailure(m);
        return false;
    }
    return true;
}

// Waits for the answer to the oldest statement sent and not yet answered.
CommandOutcome answerOnHandle(MYSQL *m) {
    if (mysql_read_query_result(m))
        return connectorFailure(m);
    return storedAnswer(m);
}

enum StepState : int { Queued = 0, Started = 1, Abandoned = 2 };

constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();

qint64 limitNs(const DbConnection::Step &step) {
    return step.timeoutMs > 0 ? qint64(step.timeoutMs) * 1'000'000 : kNoLimit;
}

// What the UI thread and the worker share about a run of steps. The worker
// writes a step's outcome before it starts the next step or hands the run
// back, so whoever sees a step started also sees the outcomes before it.
struct StepRun : HandoverPhase {
    explicit StepRun(std::vector<DbConnection::Step> s)
        : steps(std::move(s)), state(steps.size()), startNs(steps.size()), outcomes(steps.size()) {}
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-const-or-ref-data-members): fixed before the worker reads it
    const std::vector<DbConnection::Step> steps;
    std::vector<std::atomic<int>> state; // StepState of each step
    std::vector<std::atomic<qint64>> startNs;
    std::vector<CommandOutcome> outcomes;
    std::atomic<size_t> ran{0};

    // The last step that started; 0 when none has.
    size_t current() const {
        for (size_t i = steps.size(); i-- > 0;)
            if (state[i].load(std::memory_order_acquire) == Started)
                return i;
        return 0;
    }
    // The first `n` outcomes, moved out: the run is handed back only once, and
    // the worker never touches an outcome again once it has gone past it.
    std::vector<CommandOutcome> takeOutcomes(size_t n) {
        return std::vector<CommandOutcome>(std::make_move_iterator(outcomes.begin()),
                                           std::make_move_iterator(outcomes.begin() + qsizetype(n)));
    }

    // The worker's job: the steps in order, each sent with those that may go
    // ahead of its answer, until one fails or the UI side gives up.
    void runOn(MYSQL *m) {
        const size_t n = steps.size();
        size_t done = 0;
        // Steps [0, sent) are on their way to the server; when a step could
        // not be sent, `unsent` says why and it is step `sent`.
        size_t sent = 0;
        std::optional<CommandOutcome> unsent;
        bool givenUp = false;
        for (size_t i = 0; i < n; ++i) {
            startNs[i].store(steadyNanos(), std::memory_order_relaxed);
            int expected = Queued;
            if (!state[i].compare_exchange_strong(expected, Started, std::memory_order_acq_rel)) {
                givenUp = true; // the UI side gave up on the run
                break;
            }
            while (!unsent && sent < n && (sent == i || steps[sent].sendAhead)) {
                CommandOutcome failure;
                if (sendOnHandle(m, steps[sent].sql, steps[sent].params, failure))
                    ++sent;
                else
                    unsent = std::move(failure);
            }
            outcomes[i] = i < sent ? answerOnHandle(m) : std::move(*unsent);
            done = i + 1;
            if (!outcomes[i].ok)
                break;
        }
        // Answers to steps sent ahead of a failure are read and dropped, so
        // the connection stays in step. A run given up has spoiled it anyway.
        if (!givenUp)
            for (size_t j = done; j < sent; ++j)
                answerOnHandle(m);
        ran.store(done, std::memory_order_release);
    }
};

using Outcomes = std::vector<CommandOutcome>;
// Handed over by a pointer: an awaiter hands out a copy of a completion's
// value, and a copy of the outcomes would copy every row's handle.
using Done = Completion<std::shared_ptr<Outcomes>>;

// The time limits on the UI side: one limit, moved on from step to step as the
// worker goes. When the step running (or the first, not yet started) is past
// its limit, the worker is kept from going on and the run ends timed out.
class StepLimit {
public:
    StepLimit(std::shared_ptr<StepRun> run, std::shared_ptr<Done> done, qint64 postedNs)
        : _run(std::move(run)), _done(std::move(done)), _postedNs(postedNs) {}

    static void start(const std::shared_ptr<StepLimit> &self) {
        qint64 first = kNoLimit;
        for (const DbConnection::Step &step : self->_run->steps)
            first = std::min(first, limitNs(step));
        self->lookAgainIn(self, first);
        self->_done->onDone([weak = std::weak_ptr<StepLimit>(self)] {
            if (auto limit = weak.lock())
                limit->clear();
        });
    }

private:
    void clear() {
        if (_limit)
            Deadlines::here().clear(*_limit);
        _limit.reset();
    }

    void lookAgainIn(const std::shared_ptr<StepLimit> &self, qint64 waitNs) {
        if (waitNs == kNoLimit)
            return;
        _limit = Deadlines::here().setIn(std::chrono::milliseconds(std::max<qint64>(1, (waitNs + 999'999) / 1'000'000)),
                                         [self] { self->look(self); });
    }

    void look(const std::shared_ptr<StepLimit> &self) {
        _limit.reset();
        StepRun &run = *_run;
        for (;;) {
            if (_done->isDone())
                return;
            const size_t k = run.current();
            const bool started = run.state[k].load(std::memory_order_acquire) == Started;
            qint64 from = _postedNs;
            if (k > 0) {
                const qint64 s = run.startNs[k].load(std::memory_order_relaxed);
                from = s ? s : steadyNanos();
            }
            const qint64 limit = limitNs(run.steps[k]);
            const qint64 now = steadyNanos();
            if (limit == kNoLimit || now < from + limit) {
                // A later step starts no earlier than now: look again by its limit too.
                qint64 wait = limit == kNoLimit ? kNoLimit : from + limit - now;
                for (size_t j = k + 1; j < run.steps.size(); ++j)
                    wait = std::min(wait, limitNs(run.steps[j]));
                lookAgainIn(self, wait);
                return;
            }
            // Step k ran out of time: keep the worker from going on to the next one.
            int expected = Queued;
            if (!started) {
                if (!run.state[0].compare_exchange_strong(expected, Abandoned, std::memory_order_acq_rel))
                    continue; // it has just started: look again
            } else if (k + 1 < run.steps.size()) {
                if (!run.state[k + 1].compare_exchange_strong(expected, Abandoned, std::memory_order_acq_rel))
                    continue; // the worker has moved on
            }
            Outcomes out = run.takeOutcomes(k);
            CommandOutcome t;
            t.timedOut = true;
            t.mayHaveReachedServer = started;
            t.error = QStringLiteral("Statement timeout: no answer from the database server within %1 ms")
                          .arg(run.steps[k].timeoutMs);
            out.push_back(std::move(t));
            _done->complete(std::make_shared<Outcomes>(std::move(out)));
            return;
        }
    }

    std::shared_ptr<StepRun> _run;
    std::shared_ptr<Done> _done;
    qint64 _postedNs;
    std::optional<Deadlines::Id> _limit;
};

// Hands the outcomes the worker left in `run` to the waiter, unless the time
// limit has ended it already.
void handBack(const std::shared_ptr<Done> &done, const std::shared_ptr<StepRun> &run) {
    if (!done->isDone())
        done->complete(std::make_shared<Outcomes>(run->takeOutcomes(run->ran.load(std::memory_order_acquire))));
}

} // namespace

QCoro::Task<Outcomes> runStepsOn(std::shared_ptr<ConnectionWorker> worker, std::vector<DbConnection::Step> steps) {
    if (steps.empty())
        co_return {};
    auto run = std::make_shared<StepRun>(std::move(steps));
    auto done = std::make_shared<Done>();
    const qint64 postedNs = steadyNanos();
    worker->post([run, done](MYSQL *&m) {
        run->runOn(m);
        if (run->markReady())
            return; // the UI thread is waiting and takes it
        postToUi([done, run] { handBack(done, run); });
    });
    auto limit = std::make_shared<StepLimit>(run, done, postedNs);
    StepLimit::start(limit);

    // A quick answer is taken here, without a trip through the event loop,
    // and still reaches the caller from it.
    if (run->takeAwake())
        postToUi([done, run] { handBack(done, run); });
    std::shared_ptr<Outcomes> out = co_await CompletionAwaiter<std::shared_ptr<Outcomes>>(done);
    co_return std::move(*out);
}

} // namespace velmora
