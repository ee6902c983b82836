// Window preparation at start-up: through a window manager that records what it
// was asked, and through the Linux window manager over a real widget.
#include "app/app.h"
#include "app/main.h"
#include "app/pages/login_page.h"
#include "app/platform/linux_platform.h"
#include "app/utils/app_colors.h"
#include "app/utils/navigator.h"
#include "engine/utils/shared_pref/preferences.h"
#include "tests/support/db_fixture.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFontDatabase>
#include <QMainWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using velmora::platform::ScreenInfo;

namespace {

class FakeScreens : public ScreenInfo {
public:
    QList<Display> list;
    int primary = 0;
    QPoint cursor;
    QList<Display> displays() const override { return list; }
    int primaryIndex() const override { return primary; }
    QPoint cursorPosition() const override { return cursor; }
};

// Opens once; awaiting it before that waits.
class Gate : public QObject {
    Q_OBJECT
public:
    bool open = false;
    void release() {
        open = true;
        emit opened();
    }
    QCoro::Task<void> wait() {
        if (!open)
            co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();
};

class RecordingWindowManager : public platform::WindowManager {
public:
    QStringList calls;
    bool fullScreen = false, maximized = false, minimized = false;
    QSize current{400, 300};
    std::optional<QSize> sizeOverride; // what the platform makes of a resize
    Gate *ready = nullptr;             // waitUntilReadyToShow waits for it when set
    Gate *shown = nullptr;             // show waits for it when set

    QCoro::Task<void> ensureInitialized() override {
        calls << "ensureInitialized";
        co_return;
    }
    QCoro::Task<void> waitUntilReadyToShow() override {
        calls << "waitUntilReadyToShow";
        if (ready)
            co_await ready->wait();
    }
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override {
        calls << QStringLiteral("setFullScreen(%1)").arg(on);
        fullScreen = on;
    }
    bool isMaximized() const override { return maximized; }
    void unmaximize() override {
        calls << "unmaximize";
        maximized = false;
    }
    bool isMinimized() const override { return minimized; }
    void restore() override {
        calls << "restore";
        minimized = false;
    }
    void setSize(const QSize &s) override {
        calls << QStringLiteral("setSize(%1x%2)").arg(s.width()).arg(s.height());
        current = sizeOverride.value_or(s);
    }
    QSize size() const override { return current; }
    void setPosition(const QPoint &p) override { calls << QStringLiteral("setPosition(%1,%2)").arg(p.x()).arg(p.y()); }
    void setMinimumSize(const QSize &s) override {
        calls << QStringLiteral("setMinimumSize(%1x%2)").arg(s.width()).arg(s.height());
    }
    void setTitle(const QString &t) override { calls << QStringLiteral("setTitle(\"%1\")").arg(t); }
    QCoro::Task<void> show() override {
        calls << "show";
        if (shown)
            co_await shown->wait();
        calls << "shown";
    }
    void focus() override { calls << "focus"; }
};

// A 1920x1080 primary display with a panel of 40 at the top, and a 2560x1440
// display to its right with a dock of 60 at the bottom.
FakeScreens twoDisplays(QPoint cursor, int primary = 0) {
    FakeScreens s;
    s.list = {{QRect(0, 0, 1920, 1080), QRect(0, 40, 1920, 1040)},
              {QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1380)}};
    s.primary = primary;
    s.cursor = cursor;
    return s;
}

QStringList tail(const QString &position) {
    return {"setSize(825x750)", position, "setMinimumSize(825x750)", "setTitle(\"\")", "show", "shown", "focus"};
}

} // namespace

class TestWindowPreparation : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        qputenv("VELMORA_PREFERENCES_FILE", _dir.filePath("preferences.json").toUtf8());
    }

    // Start-up: the handles are open, the fonts are there, and the root view
    // with the sign-in page is in the window before the window is shown.
    void startUpShowsTheSignInPageBeforeTheWindow() {
        Gate ready;
        auto wm = std::make_shared<RecordingWindowManager>();
        wm->ready = &ready;
        auto screens = std::make_shared<FakeScreens>(twoDisplays(QPoint(3000, 100)));
        platform::Registry::registerScreenInfo(screens);
        platform::Registry::registerWindowManager(wm);

        App *app = test::await(startApplication());
        QVERIFY(app);
        QVERIFY(AccInfo::acc && AccInfo::acc == SelectedPatient::selected && AccInfo::acc == BranchFilter::bFilter);
        QCOMPARE(wm->calls, (QStringList{"ensureInitialized", "waitUntilReadyToShow"}));
        QWidget *window = platform::Registry::desktopWindow().window();
        QVERIFY(window->isAncestorOf(app));
        QVERIFY(dynamic_cast<LoginPage *>(app->navigator()->top()));
        QCOMPARE(Navigator::instance(), app->navigator());
        QVERIFY(app->state().lifecycle().isRunning());

        const QStringList families = QFontDatabase::families();
        for (const char *family : {"Poppins", "Montserrat", "Lora"})
            QVERIFY2(families.contains(QLatin1String(family)), family);
        QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Highlight), AppColors::mainColor());
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));

        ready.release();
        QTRY_COMPARE(wm->calls.last(), QStringLiteral("focus"));
        QVERIFY(wm->calls.contains("setPosition(2787,315)"));
        QVERIFY(dynamic_cast<LoginPage *>(app->navigator()->top())); // still the sign-in page

        delete window;
        QVERIFY(!Navigator::instance());
        platform::Registry::registerWindowManager(nullptr);
        platform::Registry::registerScreenInfo(nullptr);
    }

    // Under the program's theme every widget that sets no colours paints with
    // the application's own palette object, whenever it was made (the style
    // keeps its pictures of buttons and scroll bars under that identity), and
    // the accent is there.
    void themeSharesOnePalette() {
        App::applyTheme();
        QWidget first;
        auto *button = new QToolButton(&first);
        App::applyTheme(); // again: nothing changes
        QWidget later;
        auto *bar = new QScrollBar(&later);
        const qint64 key = QApplication::palette().cacheKey();
        for (QWidget *w : {&first, static_cast<QWidget *>(button), &later, static_cast<QWidget *>(bar)})
            QCOMPARE(w->palette().cacheKey(), key);
        for (auto group : {QPalette::Active, QPalette::Inactive})
            QCOMPARE(bar->palette().color(group, QPalette::Highlight), AppColors::mainColor());
    }

    void preparesTheWindow_data() {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QStringList>("expected");

        // Centre on display 0: x = 0 + 960 - 412.5, y = 40 + 520 - 375.
        const QString onFirst = "setPosition(547,185)";
        // Centre on display 1: x = 1920 + 1280 - 412.5, y = 0 + 690 - 375.
        const QString onSecond = "setPosition(2787,315)";
        const QStringList ready{"waitUntilReadyToShow"};

        QTest::newRow("normal start") << false << false << false << QPoint(100, 100) << 0 << ready + tail(onFirst);
        QTest::newRow("maximised start") << false << true << false << QPoint(100, 100) << 0
                                         << ready + QStringList{"unmaximize"} + tail(onFirst);
        QTest::newRow("minimised start") << false << false << true << QPoint(100, 100) << 0
                                         << ready + QStringList{"restore"} + tail(onFirst);
        QTest::newRow("full-screen start") << true << false << false << QPoint(100, 100) << 0
                                           << ready + QStringList{"setFullScreen(0)"} + tail(onFirst);
        QTest::newRow("full screen and maximised")
            << true << true << false << QPoint(100, 100) << 0
            << ready + QStringList{"setFullScreen(0)", "unmaximize"} + tail(onFirst);
        QTest::newRow("pointer on the second display")
            << false << false << false << QPoint(3000, 1400) << 0 << ready + tail(onSecond);
        QTest::newRow("pointer on the left edge of the second display")
            << false << false << false << QPoint(1920, 0) << 0 << ready + tail(onSecond);
        QTest::newRow("pointer on no display: primary")
            << false << false << false << QPoint(-500, -500) << 0 << ready + tail(onFirst);
        QTest::newRow("pointer on no display, second is primary")
            << false << false << false << QPoint(9000, 100) << 1 << ready + tail(onSecond);
    }

    void preparesTheWindow() {
        QFETCH(bool, fullScreen);
        QFETCH(bool, maximized);
        QFETCH(bool, minimized);
        QFETCH(QPoint, cursor);
        QFETCH(int, primary);
        QFETCH(QStringList, expected);

        RecordingWindowManager wm;
        wm.fullScreen = fullScreen;
        wm.maximized = maximized;
        wm.minimized = minimized;
        FakeScreens screens = twoDisplays(cursor, primary);
        test::await(prepareWindow(wm, screens));
        QCOMPARE(wm.calls, expected);
        QVERIFY(!wm.fullScreen && !wm.maximized && !wm.minimized);
    }

    // The platform may give a different size than asked; centring uses the
    // size read back.
    void centresWithTheSizeReadBack() {
        RecordingWindowManager wm;
        wm.sizeOverride = QSize(1001, 801);
        FakeScreens screens = twoDisplays(QPoint(10, 10));
        test::await(prepareWindow(wm, screens));
        // x = 960 - 500.5, y = 40 + 520 - 400.5
        QVERIFY2(wm.calls.contains("setPosition(459,159)"), qPrintable(wm.calls.join(' ')));
    }

    // Nothing happens before the platform says the window can be shown, and
    // focus waits for show to complete.
    void eachStepWaitsForTheOneBefore() {
        Gate ready, shown;
        RecordingWindowManager wm;
        wm.maximized = true;
        wm.ready = &ready;
        wm.shown = &shown;
        FakeScreens screens = twoDisplays(QPoint(10, 10));
        bool done = false;
        auto run = [](RecordingWindowManager &w, FakeScreens &s, bool &flag) -> QCoro::Task<void> {
            co_await prepareWindow(w, s);
            flag = true;
        };
        auto task = run(wm, screens, done);
        test::spin(20);
        QCOMPARE(wm.calls, QStringList{"waitUntilReadyToShow"});
        ready.release();
        test::spin(20);
        QCOMPARE(wm.calls.last(), QStringLiteral("show"));
        QVERIFY(!wm.calls.contains("focus"));
        QVERIFY(!done);
        shown.release();
        test::spin(20);
        QCOMPARE(wm.calls.last(), QStringLiteral("focus"));
        QVERIFY(done);
    }

    // A display list without displays leaves the window where it is; the rest runs.
    void noDisplays() {
        RecordingWindowManager wm;
        FakeScreens screens;
        test::await(prepareWindow(wm, screens));
        QCOMPARE(wm.calls.last(), QStringLiteral("focus"));
        QVERIFY(wm.calls.contains("setMinimumSize(825x750)"));
    }

    // The Linux window manager over a real window that starts maximised.
    void linuxWindowManagerOverAWidget() {
        QMainWindow window;
        window.setWindowTitle("Velmora");
        window.setWindowState(Qt::WindowMaximized);
        platform::LinuxWindowManager wm([&window] { return &window; });
        FakeScreens screens = twoDisplays(QPoint(3000, 100));
        test::await(wm.ensureInitialized());
        test::await(prepareWindow(wm, screens));
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMaximized() && !window.isFullScreen() && !window.isMinimized());
        QCOMPARE(window.size(), QSize(825, 750));
        QCOMPARE(window.minimumSize(), QSize(825, 750));
        QCOMPARE(window.windowTitle(), QString());
        QCOMPARE(window.pos(), QPoint(2787, 315));
        // The user cannot make it smaller.
        window.resize(500, 400);
        QCOMPARE(window.size(), QSize(825, 750));
        window.resize(1000, 800);
        QCOMPARE(window.size(), QSize(1000, 800));
    }
};

QTEST_MAIN(TestWindowPreparation)
#include "test_window_preparation.moc"
