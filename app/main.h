#pragma once

#include "engine/platform/platform.h"

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QSize>

namespace velmora {

class App;

// The size the main window opens with, and the smallest it can be made.
inline constexpr QSize kWindowSize{825, 750};

// Where a window of `size` goes to be centred on the display that holds the
// pointer (the primary display when none does), inside its visible area.
QPoint centredPosition(const platform::ScreenInfo &screens, const QSize &size);

// Brings the main window up normal, sized, centred, titled "" and shown, then
// focused. Each step waits for the one before.
QCoro::Task<void> prepareWindow(platform::WindowManager &windowManager, platform::ScreenInfo &screens);

// Start-up: opens the preferences handles (AccInfo, SelectedPatient,
// BranchFilter), loads the fonts, makes the window manager ready, starts the
// window preparation without waiting for it, and puts the root view into the
// desktop window. Returns the root view.
QCoro::Task<App *> startApplication();

// The library's entry, called by the host after it made the QApplication (made
// here when there is none) and registered the platform roles. Runs the
// application loop and returns its exit code.
int appMain(int argc, char **argv);

} // namespace velmora
