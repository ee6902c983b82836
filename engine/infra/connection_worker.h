#pragma once

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

struct st_mysql;

namespace velmora {

// Runs `fn` on the UI thread's event loop; nothing when the program is ending.
void postToUi(std::function<void()> fn);

// Monotonic nanoseconds, the clock of the time limits.
qint64 steadyNanos();

// Waiting for the other thread. A waiter looks for a few microseconds, then
// sleeps until the other thread wakes it (the worker on its condition variable,
// the UI thread on the hand-over's, for a while, then in its event loop). A
// thread that spins or yields in a loop starves the other one when the
// scheduler puts both on one CPU, and on a busy machine a yielding thread is
// put behind every other runnable one; a woken sleeper is run at once.
constexpr auto kSpin = std::chrono::microseconds(3);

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

// How long the UI thread sleeps on a hand-over before it leaves the answer to
// be posted (see DbConnection::setUiWaitAwake).
void setUiWaitAwakeMicros(qint64 micros);

// While one lives on the UI thread, the commands it hands over do not keep
// that thread waiting for their answers: each answer is posted to its event
// loop. For a screen that starts its load and then builds itself, so that the
// two go on at once instead of one after the other. Scopes nest.
class AnswerLater {
public:
    AnswerLater();
    ~AnswerLater();
    AnswerLater(const AnswerLater &) = delete;
    AnswerLater &operator=(const AnswerLater &) = delete;
    // True while a scope lives on the calling thread.
    static bool active();
};

// An outcome handed from the worker to the UI thread. While the UI thread still
// waits for it, the worker only marks it ready and wakes it; once the UI thread
// has gone back to its event loop, the worker posts it as an event instead.
// An answer the UI thread takes awake still reaches the caller through the
// event loop, as an event already waiting there (no sleep, no wake-up), so a
// coroutine never finishes inside the call that started it: a screen that
// starts its load while it is being made gets its signals after it has
// connected them.
struct HandoverPhase {
    enum : int { Waiting = 0, Ready = 1, Posted = 2 };
    std::atomic<int> phase{Waiting};
    std::mutex mutex;
    std::condition_variable woken;

    // The worker's side: true when the UI thread is still waiting and takes it.
    bool markReady();

    // The UI thread's side: waits while it is Waiting, then claims the answer
    // (true: the worker left it here) or marks it Posted, leaving it to be
    // posted. With no time to wait the claim follows the hand-over at once,
    // long before a round trip to the server can have ended.
    bool takeAwake();
};

// Owns the connector's handle and the thread that uses it: jobs run there one
// at a time, in the order they were posted. Lives until its thread has closed
// the handle.
class ConnectionWorker : public std::enable_shared_from_this<ConnectionWorker> {
public:
    using Job = std::function<void(st_mysql *&)>;

    // Starts the thread; refused (the worker then never runs a job) once the
    // process is ending.
    bool start();

    // The socket of the open connection, so that an ending process can unblock
    // a command waiting on it.
    void setSocket(int fd);

    // For the end of the process: drops the jobs not yet started, cuts the
    // socket under the one running, and lets the thread close and end.
    void abort();

    void post(Job job);

    // Finishes the jobs already given, then closes the handle and ends the thread.
    void stop();

    bool isBusy() const { return _inFlight.load() > 0; }

    // Ends every worker thread of the process and waits up to `waitMs` for
    // them; afterwards no worker starts. Returns how many threads were still
    // running when the wait ended.
    static int shutDownAll(int waitMs);
    // Worker threads not yet ended.
    static int liveThreads();

private:
    void run();
    void loop();

    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::atomic<int> _inFlight{0};
    std::atomic<int> _queued{0};
    std::atomic<bool> _stopRequested{false};
    int _socket = -1; // guarded by _mutex
    st_mysql *_mysql = nullptr;
};

} // namespace velmora
