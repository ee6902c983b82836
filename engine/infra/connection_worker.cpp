#include "engine/infra/connection_worker.h"

#include <QMetaObject>
#include <sys/socket.h>
#include <thread>
#include <unordered_map>
#include <vector>

#include <mysql.h>

namespace velmora {

namespace {

// The UI thread, after handing a command over, sleeps on the hand-over for a
// local statement's few round trips.
constexpr auto kUiStaysAwake = std::chrono::microseconds(1000);
std::atomic<qint64> uiWaitAwakeMicros{kUiStaysAwake.count()};
thread_local int answerLaterDepth = 0;

// Every worker thread of the process. Threads are joined, never detached:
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

} // namespace

void postToUi(std::function<void()> fn) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) // the program is ending: nobody waits any more
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

qint64 steadyNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void setUiWaitAwakeMicros(qint64 micros) {
    uiWaitAwakeMicros.store(std::max<qint64>(0, micros), std::memory_order_relaxed);
}

AnswerLater::AnswerLater() { ++answerLaterDepth; }

AnswerLater::~AnswerLater() { --answerLaterDepth; }

bool AnswerLater::active() { return answerLaterDepth > 0; }

bool HandoverPhase::markReady() {
    {
        std::lock_guard lock(mutex);
        int expected = Waiting;
        if (!phase.compare_exchange_strong(expected, Ready, std::memory_order_acq_rel))
            return false;
    }
    woken.notify_one();
    return true;
}

bool HandoverPhase::takeAwake() {
    const auto awake = AnswerLater::active()
                           ? std::chrono::microseconds(0)
                           : std::chrono::microseconds(uiWaitAwakeMicros.load(std::memory_order_relaxed));
    auto ready = [this] { return phase.load(std::memory_order_acquire) != Waiting; };
    if (awake.count() > 0 && !spinBriefly(ready)) {
        std::unique_lock lock(mutex);
        woken.wait_for(lock, awake, ready);
    }
    int expected = Waiting;
    return !phase.compare_exchange_strong(expected, Posted, std::memory_order_acq_rel);
}

bool ConnectionWorker::start() {
    WorkerRegistry &registry = WorkerRegistry::get();
    registry.reap();
    std::lock_guard lock(registry.mutex);
    if (registry.closing)
        return false;
    registry.live.emplace(this, shared_from_this());
    registry.threads.emplace(this, std::thread([self = shared_from_this()] { self->run(); }));
    return true;
}

void ConnectionWorker::setSocket(int fd) {
    std::lock_guard lock(_mutex);
    _socket = fd;
}

void ConnectionWorker::abort() {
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

void ConnectionWorker::post(Job job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        _inFlight.fetch_add(1);
        _queued.fetch_add(1, std::memory_order_release);
    }
    _cv.notify_one();
}

void ConnectionWorker::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _stopRequested.store(true, std::memory_order_release);
    }
    _cv.notify_one();
}

void ConnectionWorker::run() {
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

void ConnectionWorker::loop() {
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
        job(_mysql);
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

int ConnectionWorker::shutDownAll(int waitMs) {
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

int ConnectionWorker::liveThreads() {
    WorkerRegistry &registry = WorkerRegistry::get();
    registry.reap();
    std::lock_guard lock(registry.mutex);
    return int(registry.threads.size());
}

} // namespace velmora
