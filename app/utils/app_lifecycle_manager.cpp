/*
 * Runs a repeating timer that warms up the database service. init starts the timer; dispose or the
 * destructor stops it by destroying it. The timer factory and the tick can be injected; empty ones
 * fall back to a QTimer and to a tick that starts the MySQL warm-up without waiting for it.
 */
#include "app/utils/app_lifecycle_manager.h"

#include "engine/infra/mysql_service.h"
#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"

#include <QCoro/QCoroTask>
#include <QTimer>

namespace velmora {

namespace {

std::unique_ptr<QObject> makeQTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(interval);
    timer->setSingleShot(false);
    // With the timer as context, the connection ends when the timer is destroyed, so resetting the
    // owner also stops the ticks.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
    timer->start();
    return timer;
}

} // namespace

AppLifecycleManager::AppLifecycleManager(TimerFactory makeTimer, std::function<void()> onTick)
    : _makeTimer(makeTimer ? std::move(makeTimer) : TimerFactory(makeQTimer)),
      _onTick(onTick ? std::move(onTick) : std::function<void()>([] {
          // Started and never awaited: a warm-up failure is logged and never reaches the timer.
          runDetached(MySQLService::instance().warmUp(), logs::db());
      })) {}

AppLifecycleManager::~AppLifecycleManager() { dispose(); }

void AppLifecycleManager::init() { startDesktopWarmup(); }

void AppLifecycleManager::startDesktopWarmup() {
    // The old timer is destroyed before the new one is made, so calling init twice replaces the
    // timer rather than adding one.
    _timer.reset(); // never more than one timer
    _timer = _makeTimer(kWarmupInterval, _onTick);
}

// Once the timer is gone, calling this again does nothing.
void AppLifecycleManager::dispose() { _timer.reset(); }

} // namespace velmora
