/*
 * Starts the application. appMain makes a QApplication when the host has none, launches start-up
 * as a task nothing awaits, and runs the event loop. startApplication sets up the preference
 * handles and fonts and waits for the window manager. It then hands prepareWindow to runDetached
 * and builds the App root view without waiting for the window. prepareWindow leaves any
 * fullscreen, maximised or minimised state before sizing, so centredPosition works from the final
 * size. An exception escaping startApplication ends the loop with exit code 1.
 */
#include "app/main.h"

#include "engine/logs/log.h"
#include "engine/utils/detached_task.h"

#include "app/app.h"
#include "engine/utils/shared_pref/preferences.h"
#include "engine/utils/ui/fonts.h"

#include <QApplication>
#include <QtMath>
#include <memory>

namespace velmora {

using platform::Registry;

// With no displays it returns QPoint(). If no frame holds the pointer, it uses the primary index,
// and falls back to 0 when that index is out of range.
QPoint centredPosition(const platform::ScreenInfo &screens, const QSize &size) {
    const auto displays = screens.displays();
    if (displays.isEmpty())
        return {};
    const QPoint pointer = screens.cursorPosition();
    int index = -1;
    for (int i = 0; i < displays.size(); ++i) {
        if (displays[i].frame.contains(pointer)) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        index = screens.primaryIndex();
        if (index < 0 || index >= displays.size())
            index = 0;
    }
    const QRect visible = displays[index].visible;
    // Example: visible area (0, 25, 1440, 875) and size 825 by 750 give x = 720 − 412.5 = 307.5
    // and y = 25 + 437.5 − 375 = 87.5. qFloor turns these into (307, 87).
    const double x = visible.left() + visible.width() / 2.0 - size.width() / 2.0;
    const double y = visible.top() + visible.height() / 2.0 - size.height() / 2.0;
    return {qFloor(x), qFloor(y)};
}

QCoro::Task<void> prepareWindow(platform::WindowManager &windowManager, platform::ScreenInfo &screens) {
    co_await windowManager.waitUntilReadyToShow();
    // The window is first taken back to a normal state, so the size and position below apply to
    // it.
    if (windowManager.isFullScreen())
        windowManager.setFullScreen(false);
    if (windowManager.isMaximized())
        windowManager.unmaximize();
    if (windowManager.isMinimized())
        windowManager.restore();
    windowManager.setSize(kWindowSize);
    // Reads the size back after setSize, so the centring uses the size the window actually has.
    windowManager.setPosition(centredPosition(screens, windowManager.size()));
    windowManager.setMinimumSize(kWindowSize);
    windowManager.setTitle(QString());
    co_await windowManager.show();
    windowManager.focus();
}

namespace {

// Nothing awaits this task, so failures of startApplication are caught here, logged, and end the
// event loop with code 1.
QCoro::Task<void> startDetached() {
    try {
        co_await startApplication();
    } catch (const std::exception &e) {
        qCCritical(logs::app, "start-up failed: %s", e.what());
        QCoreApplication::exit(1);
    } catch (...) {
        qCCritical(logs::app, "start-up failed");
        QCoreApplication::exit(1);
    }
}

} // namespace

QCoro::Task<App *> startApplication() {
    AccInfo::init();
    SelectedPatient::init();
    BranchFilter::init();
    fonts::load();

    auto &windowManager = Registry::windowManager();
    co_await windowManager.ensureInitialized();
    // Started and not awaited: its failure is logged, the root view runs on.
    runDetached(prepareWindow(windowManager, Registry::screenInfo()), logs::app());

    auto &desktop = Registry::desktopWindow();
    auto *app = new App(desktop.window());
    desktop.setRootView(app);
    co_return app;
}

int appMain(int argc, char **argv) {
    // Holds the QApplication only when this function made it; a host-made qApp is left alone. It
    // lives until exec() has returned.
    std::unique_ptr<QApplication> ownApplication;
    if (!qApp)
        ownApplication = std::make_unique<QApplication>(argc, argv);
    // The task is not kept: start-up goes on under the event loop started below, and its failures
    // are handled inside startDetached.
    startDetached();
    return QApplication::exec();
}

} // namespace velmora
