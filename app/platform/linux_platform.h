#pragma once

#include "platform/platform.h"

#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <mutex>
#include <optional>

class QMainWindow;

namespace velmora::platform {

// The Linux layer over Qt: what the host registers, and what the registry
// falls back to when nothing was registered.

class LinuxWindowDecoration : public WindowDecoration {
public:
    void startDrag(QWidget *window, const QPoint &globalPos) override;
};

// The main window when the host gives none: a QMainWindow made at first use.
class LinuxDesktopWindow : public DesktopWindow {
public:
    QWidget *window() const override;
    void setRootView(QWidget *view) override;

private:
    mutable QPointer<QMainWindow> _window;
};

class LinuxFileSelector : public FileSelector {
public:
    QString openFile(QWidget *parent, const QString &title, const QString &filter) override;
};

class LinuxPackageInfo : public PackageInfo {
public:
    // The version compiled into the library; nothing at run time changes it
    // (tests register a package information of their own).
    QString version() const override;
    QString platformName() const override;
    // "vl_linux_update.tar.gz": the release archive, which the desktop's opener
    // shows in an archive tool rather than running it.
    QString updateFileName() const override;
};

class LinuxPaths : public Paths {
public:
    QString applicationSupportDir() const override; // created with its parents
};

class LinuxScreenInfo : public ScreenInfo {
public:
    QList<Display> displays() const override;
    int primaryIndex() const override;
    QPoint cursorPosition() const override;
};

// The preferences store kept in a JSON file of its own, mode 0600:
// $VELMORA_PREFERENCES_FILE, else <generic config>/velmora/preferences.json.
// Saves run one after another on a worker thread; a save asked for while one
// runs is merged into the next, so the newest values always reach the file.
class LinuxPreferencesBackend : public PreferencesBackend {
public:
    explicit LinuxPreferencesBackend(QString path = defaultPath());
    ~LinuxPreferencesBackend() override;

    static QString defaultPath();
    const QString &path() const { return _path; }

    QVariantMap load() override; // waits for saves still running
    void save(const QVariantMap &values) override;
    void waitForSaves();

private:
    void drain();
    static bool writeFile(const QString &path, const QVariantMap &values);

    QString _path;
    QThreadPool _pool;
    std::mutex _mutex;
    std::optional<QVariantMap> _next; // the newest values not yet written
    bool _writing = false;
};

// The window manager over the desktop window's widget.
class LinuxWindowManager : public WindowManager {
public:
    using WindowSource = std::function<QWidget *()>;
    // By default the widget of the registered desktop window.
    explicit LinuxWindowManager(WindowSource window = {});

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow() override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    bool isMaximized() const override;
    void unmaximize() override;
    bool isMinimized() const override;
    void restore() override;
    void setSize(const QSize &size) override;
    QSize size() const override;
    void setPosition(const QPoint &topLeft) override;
    void setMinimumSize(const QSize &size) override;
    void setTitle(const QString &title) override;
    QCoro::Task<void> show() override;
    void focus() override;

private:
    QWidget *widget() const;
    void clearState(Qt::WindowState state);
    WindowSource _window;
};

} // namespace velmora::platform
