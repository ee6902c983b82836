#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// Keeps the database connection warm while the root view lives: every 300
// seconds (the first time 300 seconds after init) it starts a warm-up of the
// database service and does not wait for it.
class AppLifecycleManager {
public:
    static constexpr std::chrono::milliseconds kWarmupInterval{300'000};

    // Makes a periodic tick source that calls `tick` every `interval`; the
    // source stops when it is destroyed. The default is a QTimer.
    using TimerFactory =
        std::function<std::unique_ptr<QObject>(std::chrono::milliseconds interval, std::function<void()> tick)>;

    // `makeTimer` and `onTick` are for tests; by default a QTimer ticks and each
    // tick starts MySQLService::instance().warmUp().
    explicit AppLifecycleManager(TimerFactory makeTimer = {}, std::function<void()> onTick = {});
    ~AppLifecycleManager();
    AppLifecycleManager(const AppLifecycleManager &) = delete;
    AppLifecycleManager &operator=(const AppLifecycleManager &) = delete;

    void init();
    void dispose();
    bool isRunning() const { return _timer != nullptr; }

private:
    void startDesktopWarmup();

    TimerFactory _makeTimer;
    std::function<void()> _onTick;
    std::unique_ptr<QObject> _timer; // the running warm-up timer, or none
};

} // namespace velmora
