#pragma once

#include "engine/platform/linux_roles.h"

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

class LinuxScreenInfo : public ScreenInfo {
public:
    QList<Display> displays() const override;
    int primaryIndex() const override;
    QPoint cursorPosition() const override;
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
