// The warm-up timer of the root view, driven by a fake clock.
#include "app/app.h"
#include "app/utils/app_lifecycle_manager.h"
#include "engine/infra/mysql_service.h"
#include "tests/support/db_fixture.h"

#include <QtTest>
#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Periodic timers on a clock that moves only when the test says so.
class FakeClock {
public:
    struct Timer : QObject {
        FakeClock *clock = nullptr;
        milliseconds interval{0};
        milliseconds due{0};
        std::function<void()> tick;
        ~Timer() override { clock->live.removeOne(this); }
    };

    milliseconds now{0};
    QList<Timer *> live;
    QList<milliseconds> intervals; // of every timer made

    AppLifecycleManager::TimerFactory factory() {
        return [this](milliseconds interval, std::function<void()> tick) -> std::unique_ptr<QObject> {
            auto t = std::make_unique<Timer>();
            t->clock = this;
            t->interval = interval;
            t->due = now + interval;
            t->tick = std::move(tick);
            live.append(t.get());
            intervals.append(interval);
            return t;
        };
    }

    // Moves the clock to `target`, firing every tick that falls due on the way.
    void advanceTo(milliseconds target) {
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : live)
                if (t->due <= target && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            now = next->due;
            next->due += next->interval;
            next->tick();
        }
        now = target;
    }
};

QList<qint64> seconds(const QList<milliseconds> &times) {
    QList<qint64> out;
    for (auto t : times)
        out.append(std::chrono::duration_cast<std::chrono::seconds>(t).count());
    return out;
}

} // namespace

class TestLifecycle : public QObject {
    Q_OBJECT
private slots:
    void warmsUpEvery300Seconds() {
        FakeClock clock;
        QList<milliseconds> ticks;
        AppLifecycleManager manager(clock.factory(), [&] { ticks.append(clock.now); });
        QVERIFY(!manager.isRunning());
        manager.init();
        QVERIFY(manager.isRunning());
        QCOMPARE(clock.intervals, QList<milliseconds>{300s});
        clock.advanceTo(299'999ms);
        QVERIFY(ticks.isEmpty()); // the first tick comes after 300 seconds, not at once
        clock.advanceTo(1000s);
        QCOMPARE(seconds(ticks), (QList<qint64>{300, 600, 900}));
    }

    void disposeCancels() {
        FakeClock clock;
        int ticks = 0;
        AppLifecycleManager manager(clock.factory(), [&] { ++ticks; });
        manager.init();
        clock.advanceTo(300s);
        QCOMPARE(ticks, 1);
        manager.dispose();
        QVERIFY(!manager.isRunning());
        QVERIFY(clock.live.isEmpty());
        clock.advanceTo(3000s);
        QCOMPARE(ticks, 1);
        manager.dispose(); // again: nothing to cancel
    }

    // A second init cancels the running timer and starts a new one from now.
    void initTwiceKeepsOneTimer() {
        FakeClock clock;
        QList<milliseconds> ticks;
        AppLifecycleManager manager(clock.factory(), [&] { ticks.append(clock.now); });
        manager.init();
        clock.advanceTo(100s);
        manager.init();
        QCOMPARE(clock.live.size(), 1);
        clock.advanceTo(750s);
        QCOMPARE(seconds(ticks), (QList<qint64>{400, 700}));
    }

    // The timer lives exactly as long as the root view's state.
    void stateOwnsTheTimer() {
        FakeClock clock;
        int ticks = 0;
        {
            AppState state(std::make_unique<AppLifecycleManager>(clock.factory(), [&] { ++ticks; }));
            QVERIFY(state.lifecycle().isRunning());
            QCOMPARE(clock.live.size(), 1);
            clock.advanceTo(600s);
        }
        QVERIFY(clock.live.isEmpty());
        clock.advanceTo(6000s);
        QCOMPARE(ticks, 2);
    }

    // By default a tick starts a warm-up of the one database service and
    // returns at once; the warm-up then opens the connection.
    void defaultTickWarmsUpTheService() {
        test::TestDatabase db("lifecycle");
        auto &service = MySQLService::instance();
        service.setSettings(db.settings());
        QCOMPARE(service.currentThreadId(), 0ul);
        FakeClock clock;
        AppLifecycleManager manager(clock.factory());
        manager.init();
        QElapsedTimer elapsed;
        elapsed.start();
        clock.advanceTo(900s); // three ticks, none waiting for the one before
        QVERIFY2(elapsed.elapsed() < 500, "a tick waited for its warm-up");
        QTRY_VERIFY_WITH_TIMEOUT(service.currentThreadId() != 0, 15000);
        QCOMPARE(service.connectionsMade(), 1); // the ticks shared one connection attempt
        test::spin(200);
    }
};

QTEST_MAIN(TestLifecycle)
#include "test_lifecycle.moc"
