/*
 * Implements the Linux window roles over Qt. A drag hands the move to the window system. The
 * desktop window is a QMainWindow made on first request. File choice uses Qt's open dialog, and
 * screen details come from QGuiApplication and QCursor. The window manager forwards each call to
 * the widget its source returns; by default that is the registered desktop window's widget, so
 * both roles act on one window. Window states are set or cleared one flag at a time, so the other
 * flags survive.
 */
#include "app/platform/linux_platform.h"

#include "engine/logs/log.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELMORA_VERSION
// The fallback, used only when the build defines no version.
#define VELMORA_VERSION "0.0.0"
#endif

namespace velmora::platform {

// --- window decoration and drag ---------------------------------------------

void LinuxWindowDecoration::startDrag(QWidget *window, const QPoint &) {
    // With no window there is nothing to move.
    if (!window)
        return;
    // The widget given may be a child, so its top-level window is moved. A window with no native
    // handle yet drops the drag. The window system runs the move, so the press position is not
    // needed.
    if (QWindow *handle = window->window()->windowHandle())
        handle->startSystemMove();
}

// --- desktop window -----------------------------------------------------------

QWidget *LinuxDesktopWindow::window() const {
    // The QPointer turns null if the window is destroyed, so a later call makes a new one; being
    // mutable, it lets this const getter create it.
    if (!_window)
        _window = new QMainWindow;
    return _window;
}

void LinuxDesktopWindow::setRootView(QWidget *view) {
    auto *w = static_cast<QMainWindow *>(window());
    // The frame is saved and put back so that a new root view, whose size hint may differ, neither
    // moves nor resizes the window. QMainWindow deletes the central widget it replaces.
    const QRect frame = w->geometry();
    w->setCentralWidget(view);
    w->setGeometry(frame);
}

// --- file selector --------------------------------------------------------------

QString LinuxFileSelector::openFile(QWidget *parent, const QString &title, const QString &filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

// --- screen information -------------------------------------------------------------

QList<ScreenInfo::Display> LinuxScreenInfo::displays() const {
    QList<Display> out;
    for (QScreen *s : QGuiApplication::screens())
        out.append(Display{s->geometry(), s->availableGeometry()});
    return out;
}

int LinuxScreenInfo::primaryIndex() const {
    // indexOf gives -1 when the primary screen is not in the list, and that falls back to 0. With
    // screens [A, B] and B primary, the result is 1.
    const auto i = int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
    return i < 0 ? 0 : i;
}

QPoint LinuxScreenInfo::cursorPosition() const { return QCursor::pos(); }

// --- window manager -------------------------------------------------------------------

LinuxWindowManager::LinuxWindowManager(WindowSource window) : _window(std::move(window)) {
    // The default asks the registry on each call, so a desktop window registered after this
    // constructor runs is still the one used.
    if (!_window)
        _window = [] { return Registry::desktopWindow().window(); };
}

QWidget *LinuxWindowManager::widget() const { return _window(); }

// Only the given flag is masked out: Maximized|FullScreen with FullScreen cleared leaves
// Maximized.
void LinuxWindowManager::clearState(Qt::WindowState state) {
    QWidget *w = widget();
    w->setWindowState(w->windowState() & ~state);
}

QCoro::Task<void> LinuxWindowManager::ensureInitialized() { co_return; }

// The widget exists as soon as the desktop window does; nothing to wait for.
QCoro::Task<void> LinuxWindowManager::waitUntilReadyToShow() { co_return; }

bool LinuxWindowManager::isFullScreen() const { return widget()->isFullScreen(); }

void LinuxWindowManager::setFullScreen(bool on) {
    // The flag is ORed in, so a maximized window is maximized again when it leaves full screen.
    if (on) {
        QWidget *w = widget();
        w->setWindowState(w->windowState() | Qt::WindowFullScreen);
    } else {
        clearState(Qt::WindowFullScreen);
    }
}

bool LinuxWindowManager::isMaximized() const { return widget()->isMaximized(); }
void LinuxWindowManager::unmaximize() { clearState(Qt::WindowMaximized); }
bool LinuxWindowManager::isMinimized() const { return widget()->isMinimized(); }
void LinuxWindowManager::restore() { clearState(Qt::WindowMinimized); }
void LinuxWindowManager::setSize(const QSize &size) { widget()->resize(size); }
QSize LinuxWindowManager::size() const { return widget()->size(); }
void LinuxWindowManager::setPosition(const QPoint &topLeft) { widget()->move(topLeft); }
void LinuxWindowManager::setMinimumSize(const QSize &size) { widget()->setMinimumSize(size); }
void LinuxWindowManager::setTitle(const QString &title) { widget()->setWindowTitle(title); }

QCoro::Task<void> LinuxWindowManager::show() {
    widget()->show();
    co_return;
}

// Raising alone does not give keyboard focus, so the window is then activated.
void LinuxWindowManager::focus() {
    QWidget *w = widget();
    w->raise();
    w->activateWindow();
}

} // namespace velmora::platform
