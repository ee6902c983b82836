#include "infra/db_connection.h"

#include "infra/db_error.h"
#include "infra/deadlines.h"

#include <QFileInfo>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <mysql.h>

namespace velmora {

namespace {

void postToUi(std::function<void()> fn) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) // the program is ending: nobody waits any more
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void initLibraryOnce();

enum JobState : int { Queued = 0, Started = 1, Abandoned = 2 };

// Waiting for the other thread. A waiter looks for a few microseconds, then
// sleeps until the other thread wakes it (the worker on its condition variable,
// the UI thread on the hand-over's, for a while, then in its event loop). A
// thread that spins or yields in a loop starves the other one when the
// scheduler puts both on one CPU, and on a busy machine a yielding thread is
// put behind every other runnable one; a woken sleeper is run at once.
constexpr auto kSpin = std::chrono::microseconds(3);
// The UI thread, after handing a command over, sleeps on the hand-over for a
// local statement's few round trips. An answer it takes this way still reaches
// the caller through the event loop, as an event already waiting there (no
// sleep, no wake-up), so a coroutine never finishes inside the call that
// started it: a screen that starts its load while it is being made gets its
// signals after it has connected them.
constexpr auto kUiStaysAwake = std::chrono::microseconds(1000);
std::atomic<qint64> uiWaitAwakeMicros{kUiStaysAwake.count()};

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Looks at `ready()` for a few microseconds; true as soon as it is.
template <typename Ready>
bool spinBriefly(Ready ready) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    while (!ready()) {
        if (clock::now() - start >= kSpin)
            return false;
        cpuRelax();
    }
    return true;
}

qint64 steadyNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// An outcome handed from the worker to the UI thread. While the UI thread still
// waits for it, the worker only marks it ready and wakes it; once the UI thread
// has gone back to its event loop, the worker posts it as an event instead.
struct HandoverPhase {
    enum : int { Waiting = 0, Ready = 1, Posted = 2 };
    std::atomic<int> phase{Waiting};
    std::mutex mutex;
    std::condition_variable woken;

    // The worker's side: true when the UI thread is still waiting and takes it.
    bool markReady() {
        {
            std::lock_guard lock(mutex);
            int expected = Waiting;
            if (!phase.compare_exchange_strong(expected, Ready, std::memory_order_acq_rel))
                return false;
        }
        woken.notify_one();
        return true;
    }

    // The UI thread's side: waits while it is Waiting, then claims the answer
    // (true: the worker left it here) or marks it Posted, leaving it to be
    // posted. With no time to wait the claim follows the hand-over at once,
    // long before a round trip to the server can have ended.
    bool takeAwake() {
        const auto awake = std::chrono::microseconds(uiWaitAwakeMicros.load(std::memory_order_relaxed));
        auto ready = [this] { return phase.load(std::memory_order_acquire) != Waiting; };
        if (awake.count() > 0 && !spinBriefly(ready)) {
            std::unique_lock lock(mutex);
            woken.wait_for(lock, awake, ready);
        }
        int expected = Waiting;
        return !phase.compare_exchange_strong(expected, Posted, std::memory_order_acq_rel);
    }
};

struct Handover : HandoverPhase {
    CommandOutcome outcome;
};

QString connectorError(MYSQL *m) { return QString::fromUtf8(mysql_error(m)); }

int setOption(MYSQL *m, mysql_option option, const void *value) { return mysql_optionsv(m, option, value); }

// Every connection thread of the process. Threads are joined, never detached:
// one still closing its TLS session while the process ends would race the TLS
// library's own clean-up at exit.
struct WorkerRegistry {
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    std::unordered_map<const ConnectionWorker *, std::shared_ptr<ConnectionWorker>> live;
    std::unordered_map<const ConnectionWorker *, std::thread> threads;
    std::vector<std::thread> finished; // ended, waiting to be joined

    static WorkerRegistry &get() {
        static WorkerRegistry *registry = new WorkerRegistry(); // lives as long as the process
        return *registry;
    }
    // Joins the threads that have ended; call without the mutex held.
    void reap() {
        std::vector<std::thread> done;
        {
            std::lock_guard lock(mutex);
            done.swap(finished);
        }
        for (std::thread &t : done)
            t.join();
    }
};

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
    out.error = connectorError(m);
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

// Renders and runs one statement on the worker thread.
CommandOutcome runOnHandle(MYSQL *m, const QString &sql, const Params &params) {
    CommandOutcome out;
    const std::optional<QByteArray> statement = renderOnHandle(m, sql, params, out);
    if (!statement)
        return out;
    if (mysql_real_query(m, statement->constData(), (unsigned long)statement->size()))
        return connectorFailure(m);
    return storedAnswer(m);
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

} // namespace

// Owns the MYSQL handle and the thread that uses it. Lives until its thread
// has closed the handle.
class ConnectionWorker : public std::enable_shared_from_this<ConnectionWorker> {
public:
    struct Job {
        std::function<void(MYSQL *&)> fn;
        std::shared_ptr<std::atomic<int>> state; // may be null: always runs
    };

    // Starts the thread; refused (the worker then never runs a job) once the
    // process is ending.
    bool start() {
        WorkerRegistry &registry = WorkerRegistry::get();
        registry.reap();
        std::lock_guard lock(registry.mutex);
        if (registry.closing)
            return false;
        registry.live.emplace(this, shared_from_this());
        registry.threads.emplace(this, std::thread([self = shared_from_this()] { self->run(); }));
        return true;
    }

    // The socket of the open connection, so that an ending process can unblock
    // a command waiting on it.
    void setSocket(int fd) {
        std::lock_guard lock(_mutex);
        _socket = fd;
    }

    // For the end of the process: drops the commands not yet started, cuts the
    // socket under the one running, and lets the thread close and end.
    void abort() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            _stopRequested.store(true, std::memory_order_release);
            _jobs.clear();
            _queued.store(0, std::memory_order_release);
            if (_socket >= 0)
                ::shutdown(_socket, SHUT_RDWR);
        }
        _cv.notify_one();
    }

    void post(Job job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
            _inFlight.fetch_add(1);
            _queued.fetch_add(1, std::memory_order_release);
        }
        _cv.notify_one();
    }

    // Finishes the jobs already given, then closes the handle and ends the thread.
    void stop() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            _stopRequested.store(true, std::memory_order_release);
        }
        _cv.notify_one();
    }

    bool isBusy() const { return _inFlight.load() > 0; }

private:
    void run() {
        loop();
        // Hand the thread over to be joined and leave the registry.
        WorkerRegistry &registry = WorkerRegistry::get();
        std::shared_ptr<ConnectionWorker> self;
        {
            std::lock_guard lock(registry.mutex);
            auto t = registry.threads.find(this);
            if (t != registry.threads.end()) {
                registry.finished.push_back(std::move(t->second));
                registry.threads.erase(t);
            }
            auto l = registry.live.find(this);
            if (l != registry.live.end()) {
                self = std::move(l->second); // released outside the lock
                registry.live.erase(l);
            }
        }
        registry.changed.notify_all();
    }

    void loop() {
        mysql_thread_init();
        for (;;) {
            Job job;
            // A command that follows at once is taken without sleeping;
            // otherwise `post` wakes the thread.
            spinBriefly([this] {
                return _queued.load(std::memory_order_acquire) != 0 || _stopRequested.load(std::memory_order_acquire);
            });
            {
                std::unique_lock lock(_mutex);
                _cv.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_jobs.empty())
                    break;
                job = std::move(_jobs.front());
                _jobs.pop_front();
                _queued.fetch_sub(1, std::memory_order_release);
            }
            int expected = Queued;
            if (!job.state || job.state->compare_exchange_strong(expected, Started))
                job.fn(_mysql);
            _inFlight.fetch_sub(1);
        }
        if (_mysql) {
            {
                std::lock_guard lock(_mutex);
                _socket = -1;
            }
            mysql_close(_mysql);
            _mysql = nullptr;
        }
        mysql_thread_end();
    }

    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::atomic<int> _inFlight{0};
    std::atomic<int> _queued{0};
    std::atomic<bool> _stopRequested{false};
    int _socket = -1; // guarded by _mutex
    MYSQL *_mysql = nullptr;
};

namespace {

void shutDownAtExit() { DbConnection::shutDownAll(); }

void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        mysql_library_init(0, nullptr, nullptr);
        // Registered after the connector set up its TLS library, so this runs
        // before that library's own clean-up at exit.
        std::atexit(shutDownAtExit);
        if (QCoreApplication::instance())
            qAddPostRoutine(shutDownAtExit);
    });
}

} // namespace

int DbConnection::shutDownAll(int waitMs) {
    WorkerRegistry &registry = WorkerRegistry::get();
    std::vector<std::shared_ptr<ConnectionWorker>> workers;
    {
        std::lock_guard lock(registry.mutex);
        registry.closing = true;
        for (auto &[key, worker] : registry.live)
            workers.push_back(worker);
    }
    for (auto &worker : workers)
        worker->abort();
    workers.clear();
    int left = 0;
    {
        std::unique_lock lock(registry.mutex);
        registry.changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return registry.threads.empty(); });
        // A thread still inside a connection attempt after the wait is left
        // to the process's end; it holds its own references.
        for (auto &[key, thread] : registry.threads)
            thread.detach();
        left = int(registry.threads.size());
        registry.threads.clear();
    }
    registry.reap();
    return left;
}

int DbConnection::liveThreads() {
    WorkerRegistry &registry = WorkerRegistry::get();
    registry.reap();
    std::lock_guard lock(registry.mutex);
    return int(registry.threads.size());
}

DbConnection::DbConnection(std::shared_ptr<ConnectionWorker> worker, unsigned long threadId)
    : _worker(std::move(worker)), _threadId(threadId) {}

DbConnection::~DbConnection() { _worker->stop(); }

bool DbConnection::isBusy() const { return _worker->isBusy(); }

std::shared_ptr<Completion<DbConnection::OpenOutcome>> DbConnection::open(const DbSettings &settings,
                                                                          const Limits &limits, int handshakeMs) {
    initLibraryOnce();
    auto done = std::make_shared<Completion<OpenOutcome>>();
    if (settings.caFile.isEmpty() || !QFileInfo(settings.caFile).isReadable()) {
        done->complete(
            {nullptr,
             settings.caFile.isEmpty()
                 ? QStringLiteral("Connection refused: no certificate authority file is set for the database server")
                 : QStringLiteral("Connection refused: the certificate authority file %1 cannot be read")
                       .arg(settings.caFile),
             0});
        return done;
    }

    auto worker = std::make_shared<ConnectionWorker>();
    if (!worker->start()) {
        done->complete({nullptr, QStringLiteral("Connection refused: the program is ending"), 0});
        return done;
    }

    // The attempt ends after handshakeMs whatever the connector does.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [done, worker, timer, handshakeMs] {
        timer->deleteLater();
        if (done->isDone())
            return;
        worker->stop();
        done->complete(
            {nullptr,
             QStringLiteral("Connection timeout: the database server did not complete the handshake within %1 ms")
                 .arg(handshakeMs),
             0});
    });
    timer->start(handshakeMs);

    const QByteArray host = settings.host.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray database = settings.database.toUtf8();
    const QByteArray ca = QFile::encodeName(settings.caFile);
    const unsigned int port = unsigned(settings.port);

    worker->post(
        {[=](MYSQL *&m) {
             m = mysql_init(nullptr);
             auto fail = [&](const QString &text, unsigned int number) {
                 worker->setSocket(-1);
                 mysql_close(m);
                 m = nullptr;
                 postToUi([done, worker, timer, text, number] {
                     worker->stop();
                     if (!done->isDone()) {
                         timer->stop();
                         timer->deleteLater();
                     }
                     done->complete({nullptr, text, number});
                 });
             };
             if (!m) {
                 fail(QStringLiteral("Connection failed: out of memory"), 0);
                 return;
             }
             my_bool on = 1;
             unsigned int protocol = MYSQL_PROTOCOL_TCP;
             unsigned int connectTimeout = unsigned(limits.connectTimeoutSeconds);
             unsigned int ioTimeout = unsigned(limits.ioTimeoutSeconds);
             // Every option must be taken: a TLS or authentication option the
             // connector refuses would otherwise connect more weakly.
             struct Option {
                 mysql_option option;
                 const void *value;
                 const char *name;
             };
             const Option options[] = {
                 {MYSQL_OPT_PROTOCOL, &protocol, "protocol"},
                 {MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout, "connect time limit"},
                 {MYSQL_OPT_READ_TIMEOUT, &ioTimeout, "read time limit"},
                 {MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout, "write time limit"},
                 {MYSQL_SET_CHARSET_NAME, "utf8mb4", "character set"},
                 {MYSQL_OPT_SSL_ENFORCE, &on, "TLS required"},
                 {MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on, "server certificate check"},
                 {MYSQL_OPT_SSL_CA, ca.constData(), "certificate authority file"},
                 {MARIADB_OPT_RESTRICTED_AUTH, "mysql_native_password,caching_sha2_password", "authentication methods"},
             };
             for (const Option &o : options) {
                 if (setOption(m, o.option, o.value) != 0) {
                     fail(QStringLiteral("Connection refused: the database connector did not accept the "
                                         "%1 option")
                              .arg(QLatin1String(o.name)),
                          0);
                     return;
                 }
             }
             if (!mysql_real_connect(m, host.constData(), user.constData(), password.constData(), database.constData(),
                                     port, nullptr, 0)) {
                 fail(QStringLiteral("Connection to the database server failed: ") + connectorError(m), mysql_errno(m));
                 return;
             }
             if (!mysql_get_ssl_cipher(m)) {
                 fail(QStringLiteral("Connection refused: the database server did not offer TLS"), 0);
                 return;
             }
             const my_socket fd = mysql_get_socket(m);
             int one = 1;
             setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
             worker->setSocket(int(fd));
             // The character set, strict values (no server mode clamps or cuts
             // a value silently), a lock wait shorter than the client's own
             // statement limit, and an idle limit that ends an abandoned
             // connection and its locks.
             const QByteArray setup =
                 QByteArrayLiteral(
                     "SET @@collation_connection=utf8mb4_general_ci, @@character_set_client=utf8mb4, "
                     "@@character_set_connection=utf8mb4, @@character_set_results=utf8mb4, "
                     "@@session.sql_mode=CONCAT_WS(',', NULLIF(@@session.sql_mode, ''), 'STRICT_TRANS_TABLES'), "
                     "@@session.innodb_lock_wait_timeout=") +
                 QByteArray::number(qMax(1, limits.lockWaitSeconds)) + QByteArrayLiteral(", @@session.wait_timeout=") +
                 QByteArray::number(qMax(1, limits.idleSeconds));
             if (mysql_real_query(m, setup.constData(), (unsigned long)setup.size())) {
                 fail(QStringLiteral("Connection setup failed: ") + connectorError(m), mysql_errno(m));
                 return;
             }
             static const QByteArray who = QByteArrayLiteral("SELECT CONCAT(@@hostname, ':', @@port)");
             QString identity;
             if (mysql_real_query(m, who.constData(), (unsigned long)who.size()) == 0) {
                 if (MYSQL_RES *res = mysql_store_result(m)) {
                     MYSQL_ROW row = mysql_fetch_row(res);
                     if (row && row[0])
                         identity = QString::fromUtf8(row[0]);
                     mysql_free_result(res);
                 }
             }
             if (identity.isEmpty()) {
                 fail(QStringLiteral("Connection setup failed: ") + connectorError(m), mysql_errno(m));
                 return;
             }
             const unsigned long threadId = mysql_thread_id(m);
             postToUi([done, worker, timer, threadId, settings, identity] {
                 if (done->isDone()) { // the time limit won: close what came too late
                     worker->stop();
                     return;
                 }
                 timer->stop();
                 timer->deleteLater();
                 std::shared_ptr<DbConnection> c(new DbConnection(worker, threadId));
                 c->_settings = settings;
                 c->_serverIdentity = identity;
                 done->complete({c, QString(), 0});
             });
         },
         nullptr});
    return done;
}

QCoro::Task<CommandOutcome> DbConnection::run(std::shared_ptr<DbConnection> connection, QString sql, Params params,
                                              int timeoutMs) {
    auto done = std::make_shared<Completion<CommandOutcome>>();
    auto state = std::make_shared<std::atomic<int>>(Queued);
    auto handover = std::make_shared<Handover>();
    auto deliver = [done, handover](CommandOutcome out) {
        handover->outcome = std::move(out);
        if (handover->markReady())
            return; // the UI thread is waiting and takes it
        postToUi([done, handover] {
            if (!done->isDone())
                done->complete(std::move(handover->outcome));
        });
    };
    connection->_worker->post({[deliver, sql, params](MYSQL *&m) { deliver(runOnHandle(m, sql, params)); }, state});
    // A quick answer is taken here, without a trip through the event loop.
    if (handover->takeAwake())
        postToUi([done, handover] { // it was ready: the caller resumes from the event loop
            if (!done->isDone())
                done->complete(std::move(handover->outcome));
        });
    CommandOutcome out = co_await CompletionAwaiter<CommandOutcome>(done, timeoutMs, [timeoutMs] {
        CommandOutcome t;
        t.timedOut = true;
        t.error = QStringLiteral("Statement timeout: no answer from the database server within %1 ms").arg(timeoutMs);
        return t;
    });
    if (out.timedOut) {
        int expected = Queued;
        // Given up before it started: it is never sent.
        out.mayHaveReachedServer = !state->compare_exchange_strong(expected, Abandoned);
        connection->_spoiled = true;
    }
    co_return out;
}

namespace {

// What the UI thread and the worker share about a run of steps. The worker
// writes a step's outcome before it starts the next step or hands the run
// back, so whoever sees a step started also sees the outcomes before it.
struct StepRun : HandoverPhase {
    explicit StepRun(std::vector<DbConnection::Step> s)
        : steps(std::move(s)), state(steps.size()), startNs(steps.size()), outcomes(steps.size()) {}
    const std::vector<DbConnection::Step> steps;
    std::vector<std::atomic<int>> state; // JobState of each step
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
};

} // namespace

QCoro::Task<std::vector<CommandOutcome>> DbConnection::runSteps(std::shared_ptr<DbConnection> connection,
                                                                std::vector<Step> steps) {
    if (steps.empty())
        co_return {};
    auto run = std::make_shared<StepRun>(std::move(steps));
    using Outcomes = std::vector<CommandOutcome>;
    auto done = std::make_shared<Completion<Outcomes>>();
    auto deliver = [done, run] {
        if (run->markReady())
            return; // the UI thread is waiting and takes it
        postToUi([done, run] {
            if (!done->isDone())
                done->complete(run->takeOutcomes(run->ran.load(std::memory_order_acquire)));
        });
    };
    const qint64 postedNs = steadyNanos();
    connection->_worker->post(
        {[run, deliver](MYSQL *&m) {
             const size_t n = run->steps.size();
             size_t ran = 0;
             // Steps [0, sent) are on their way to the server; when a step could
             // not be sent, `unsent` says why and it is step `sent`.
             size_t sent = 0;
             std::optional<CommandOutcome> unsent;
             bool givenUp = false;
             for (size_t i = 0; i < n; ++i) {
                 run->startNs[i].store(steadyNanos(), std::memory_order_relaxed);
                 int expected = Queued;
                 if (!run->state[i].compare_exchange_strong(expected, Started, std::memory_order_acq_rel)) {
                     givenUp = true; // the UI side gave up on the run
                     break;
                 }
                 // Send this step, and the ones after it that may go ahead of its answer.
                 while (!unsent && sent < n && (sent == i || run->steps[sent].sendAhead)) {
                     CommandOutcome failure;
                     if (sendOnHandle(m, run->steps[sent].sql, run->steps[sent].params, failure))
                         ++sent;
                     else
                         unsent = std::move(failure);
                 }
                 run->outcomes[i] = i < sent ? answerOnHandle(m) : std::move(*unsent);
                 ran = i + 1;
                 if (!run->outcomes[i].ok)
                     break;
             }
             // Answers to steps sent ahead of a failure are read and dropped, so
             // the connection stays in step. A run given up has spoiled it anyway.
             if (!givenUp)
                 for (size_t j = ran; j < sent; ++j)
                     answerOnHandle(m);
             run->ran.store(ran, std::memory_order_release);
             deliver();
         },
         nullptr});

    // The time limits: one limit, moved on from step to step as the worker goes.
    auto limit = std::make_shared<std::optional<Deadlines::Id>>();
    done->onDone([limit] {
        if (*limit)
            Deadlines::here().clear(**limit);
    });
    auto look = std::make_shared<std::function<void()>>();
    *look = [run, done, connection, postedNs, limit, weakLook = std::weak_ptr<std::function<void()>>(look)] {
        *limit = std::nullopt;
        for (;;) {
            if (done->isDone())
                return;
            const size_t k = run->current();
            const bool started = run->state[k].load(std::memory_order_acquire) == Started;
            qint64 from = postedNs;
            if (k > 0) {
                const qint64 s = run->startNs[k].load(std::memory_order_relaxed);
                from = s ? s : steadyNanos();
            }
            const qint64 deadline = from + qint64(run->steps[k].timeoutMs) * 1'000'000;
            const qint64 now = steadyNanos();
            if (now < deadline) {
                // A later step starts no earlier than now: look again by its limit too.
                qint64 wait = deadline - now;
                for (size_t j = k + 1; j < run->steps.size(); ++j)
                    wait = std::min(wait, qint64(run->steps[j].timeoutMs) * 1'000'000);
                if (auto again = weakLook.lock())
                    *limit = Deadlines::here().setIn(
                        std::chrono::milliseconds(std::max<qint64>(1, (wait + 999'999) / 1'000'000)),
                        [again] { (*again)(); });
                return;
            }
            // Step k ran out of time: keep the worker from going on to the next one.
            int expected = Queued;
            if (!started) {
                if (!run->state[0].compare_exchange_strong(expected, Abandoned, std::memory_order_acq_rel))
                    continue; // it has just started: look again
            } else if (k + 1 < run->steps.size()) {
                if (!run->state[k + 1].compare_exchange_strong(expected, Abandoned, std::memory_order_acq_rel))
                    continue; // the worker has moved on
            }
            Outcomes out = run->takeOutcomes(k);
            CommandOutcome t;
            t.timedOut = true;
            t.mayHaveReachedServer = started;
            t.error = QStringLiteral("Statement timeout: no answer from the database server within %1 ms")
                          .arg(run->steps[k].timeoutMs);
            out.push_back(std::move(t));
            connection->_spoiled = true;
            done->complete(std::move(out));
            return;
        }
    };
    int firstLook = run->steps.front().timeoutMs;
    for (const Step &step : run->steps)
        firstLook = std::min(firstLook, step.timeoutMs);
    *limit = Deadlines::here().setIn(std::chrono::milliseconds(std::max(1, firstLook)), [look] { (*look)(); });

    // A quick answer is taken here, without a trip through the event loop.
    if (run->takeAwake())
        postToUi([done, run] { // it was ready: the caller resumes from the event loop
            if (!done->isDone())
                done->complete(run->takeOutcomes(run->ran.load(std::memory_order_acquire)));
        });
    co_return co_await CompletionAwaiter<Outcomes>(done);
}

void DbConnection::setUiWaitAwake(std::chrono::microseconds wait) {
    uiWaitAwakeMicros.store(std::max<qint64>(0, wait.count()), std::memory_order_relaxed);
}

} // namespace velmora
