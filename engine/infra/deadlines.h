#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <unordered_map>

namespace velmora {

// The time limits of a thread's waits, all served by one precise timer. A
// wait nearly always ends long before its limit, so setting and clearing one
// only adds and removes an entry: no timer object is made, started, stopped or
// deleted for it (a deleted timer is one more event for the loop to run). The
// timer runs to the earliest limit set, looks which are due and goes on to
// the next; a limit cleared meanwhile just is not there any more.
class Deadlines {
public:
    using Clock = std::chrono::steady_clock;
    using Id = unsigned long long;

    // Those of the calling thread, which runs an event loop.
    static Deadlines &here() {
        thread_local Deadlines deadlines;
        return deadlines;
    }

    // Calls `fn` from the event loop once `due` has come, unless cleared first.
    Id set(Clock::time_point due, std::function<void()> fn) {
        const Id id = ++_lastId;
        _byId.emplace(id, _byDue.emplace(due, Entry{id, std::move(fn)}));
        if (!_timer || !_armed || due < _armedFor)
            arm(due);
        return id;
    }
    Id setIn(std::chrono::milliseconds in, std::function<void()> fn) { return set(Clock::now() + in, std::move(fn)); }

    // Forgets a limit; one already called or cleared is ignored.
    void clear(Id id) {
        const auto it = _byId.find(id);
        if (it == _byId.end())
            return;
        _byDue.erase(it->second);
        _byId.erase(it);
    }

private:
    struct Entry {
        Id id;
        std::function<void()> fn;
    };
    using ByDue = std::multimap<Clock::time_point, Entry>;

    void arm(Clock::time_point due) {
        if (!_timer) {
            _timer = new QTimer(QCoreApplication::instance());
            _timer->setSingleShot(true);
            _timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(_timer, &QTimer::timeout, _timer, [this] { fire(); });
        }
        using namespace std::chrono;
        const auto wait = ceil<milliseconds>(due - Clock::now()).count();
        _armed = true;
        _armedFor = due;
        _timer->start(int(std::clamp<long long>(wait, 0, 24LL * 3600 * 1000)));
    }

    void fire() {
        _armed = false;
        // Each due entry leaves the map before it runs: what it runs may set
        // or clear limits, or run an event loop in which this comes again.
        while (!_byDue.empty() && _byDue.begin()->first <= Clock::now()) {
            const auto first = _byDue.begin();
            std::function<void()> fn = std::move(first->second.fn);
            _byId.erase(first->second.id);
            _byDue.erase(first);
            fn();
        }
        // What ran may have armed the timer for a limit of its own, later
        // than one still waiting here.
        if (!_byDue.empty() && (!_armed || _byDue.begin()->first < _armedFor))
            arm(_byDue.begin()->first);
    }

    ByDue _byDue;
    std::unordered_map<Id, ByDue::iterator> _byId;
    QPointer<QTimer> _timer;
    bool _armed = false;
    Clock::time_point _armedFor;
    Id _lastId = 0;
};

} // namespace velmora
