#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>

#include <QCoro/QCoroTask>

class QWidget;

namespace velmora::platform {

// The platform roles that the host program registers, in this order, before the
// application runs. The application reaches the platform only through them, so
// a test can register its own.

// 1. Window decoration and drag: moves the window while the user drags an area.
class WindowDecoration {
public:
    virtual ~WindowDecoration() = default;
    virtual void startDrag(QWidget *window, const QPoint &globalPos) = 0;
};

// 2. Desktop window: the one main window that the application's view lives in.
class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;
    virtual QWidget *window() const = 0;
    // Puts the application's root view into the window.
    virtual void setRootView(QWidget *view) = 0;
};

// 3. File selector.
class FileSelector {
public:
    virtual ~FileSelector() = default;
    virtual QString openFile(QWidget *parent, const QString &title, const QString &filter) = 0;
};

// 4. Package information.
class PackageInfo {
public:
    virtual ~PackageInfo() = default;
    virtual QString version() const = 0;
    // The platform name under which app_versions records this build ("mac", "linux").
    virtual QString platformName() const = 0;
    // The file name the update download is saved under. Its extension is the
    // platform's own installer type, never taken from the download's address
    // (an address ending in ".desktop" or ".sh" must not become a launcher).
    virtual QString updateFileName() const = 0;
};

// 5. Paths.
class Paths {
public:
    virtual ~Paths() = default;
    virtual QString applicationSupportDir() const = 0;
};

// 6. Screen information.
class ScreenInfo {
public:
    struct Display {
        QRect frame;   // the whole display, in logical pixels
        QRect visible; // without menu bars, docks and panels
    };
    virtual ~ScreenInfo() = default;
    virtual QList<Display> displays() const = 0;
    virtual int primaryIndex() const = 0;
    virtual QPoint cursorPosition() const = 0;
};

// 7. Preferences: where the preferences store is kept.
class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;
    virtual QVariantMap load() = 0;
    // Saves in the background; nobody waits for it.
    virtual void save(const QVariantMap &values) = 0;
};

// 8. Window manager.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual QCoro::Task<void> ensureInitialized() = 0;
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0;
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMaximized() const = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void setSize(const QSize &size) = 0;
    virtual QSize size() const = 0;
    virtual void setPosition(const QPoint &topLeft) = 0;
    virtual void setMinimumSize(const QSize &size) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual QCoro::Task<void> show() = 0;
    virtual void focus() = 0;
};

// The registered roles. Each accessor falls back to the Linux layer over Qt
// when nothing was registered.
struct Registry {
    static void registerWindowDecoration(std::shared_ptr<WindowDecoration> role);
    static void registerDesktopWindow(std::shared_ptr<DesktopWindow> role);
    static void registerFileSelector(std::shared_ptr<FileSelector> role);
    static void registerPackageInfo(std::shared_ptr<PackageInfo> role);
    static void registerPaths(std::shared_ptr<Paths> role);
    static void registerScreenInfo(std::shared_ptr<ScreenInfo> role);
    static void registerPreferences(std::shared_ptr<PreferencesBackend> role);
    static void registerWindowManager(std::shared_ptr<WindowManager> role);

    static WindowDecoration &windowDecoration();
    static DesktopWindow &desktopWindow();
    static FileSelector &fileSelector();
    static PackageInfo &packageInfo();
    static Paths &paths();
    static ScreenInfo &screenInfo();
    static PreferencesBackend &preferences();
    static WindowManager &windowManager();
};

} // namespace velmora::platform
