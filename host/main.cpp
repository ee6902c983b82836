// The program "velmora": starts the application loop, makes the main window,
// registers the platform roles with the application library and runs it.
#include "host/main_window.h"

#include "app/main.h"
#include "app/platform/linux_platform.h"
#include "engine/infra/heap.h"
#include "engine/platform/platform.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <memory>

namespace {

namespace platform = velmora::platform;

// The desktop window role over the program's MainWindow.
class HostDesktopWindow : public platform::DesktopWindow {
public:
    explicit HostDesktopWindow(MainWindow *window) : _window(window) {}
    QWidget *window() const override { return _window; }
    void setRootView(QWidget *view) override {
        if (_window)
            _window->embed(view);
    }

private:
    QPointer<MainWindow> _window;
};

} // namespace

int main(int argc, char *argv[]) {
    velmora::keepFreedMemoryForReuse();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // The desktop entry velmora.desktop and its icon, as installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora.svg")));
    platform::LinuxPackageInfo packageInfo;
    QApplication::setApplicationVersion(packageInfo.version());
    QApplication::setQuitOnLastWindowClosed(true); // closing the window ends the process

    MainWindow window;
    QWidget *windowWidget = &window;

    // In this order, before the application runs.
    using platform::Registry;
    Registry::registerWindowDecoration(std::make_shared<platform::LinuxWindowDecoration>());
    Registry::registerDesktopWindow(std::make_shared<HostDesktopWindow>(&window));
    Registry::registerFileSelector(std::make_shared<platform::LinuxFileSelector>());
    Registry::registerPackageInfo(std::make_shared<platform::LinuxPackageInfo>());
    Registry::registerPaths(std::make_shared<platform::LinuxPaths>());
    Registry::registerScreenInfo(std::make_shared<platform::LinuxScreenInfo>());
    auto preferences = std::make_shared<platform::LinuxPreferencesBackend>();
    Registry::registerPreferences(preferences);
    Registry::registerWindowManager(
        std::make_shared<platform::LinuxWindowManager>([windowWidget] { return windowWidget; }));

    const int code = velmora::appMain(argc, argv);
    // The last save (a sign-out's, say) is written while the application
    // still stands, not raced by the process's exit.
    preferences->waitForSaves();
    return code;
}
