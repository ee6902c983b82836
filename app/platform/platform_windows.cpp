/*
 * Holds the window-role entries of the registry. Each register call stores the host's object in
 * that role's slot and replaces any earlier one. Each getter returns the object registered for the
 * role, or the Linux class named as the second type argument when nothing was registered. That
 * fallback is what lets a host that registers nothing still get a working window, file dialog,
 * screen info and window manager.
 */
#include "engine/platform/platform.h"

#include "app/platform/linux_platform.h"
#include "engine/platform/role_slots.h"

namespace velmora::platform {

// The window roles; the others are kept by the rules' library
// (engine/platform/platform.cpp).
using detail::get;
using detail::slot;

void Registry::registerWindowDecoration(std::shared_ptr<WindowDecoration> role) {
    slot<WindowDecoration>() = std::move(role);
}
void Registry::registerDesktopWindow(std::shared_ptr<DesktopWindow> role) { slot<DesktopWindow>() = std::move(role); }
void Registry::registerFileSelector(std::shared_ptr<FileSelector> role) { slot<FileSelector>() = std::move(role); }
void Registry::registerScreenInfo(std::shared_ptr<ScreenInfo> role) { slot<ScreenInfo>() = std::move(role); }
void Registry::registerWindowManager(std::shared_ptr<WindowManager> role) { slot<WindowManager>() = std::move(role); }
// The second type is the Linux default for this role.
WindowDecoration &Registry::windowDecoration() { return get<WindowDecoration, LinuxWindowDecoration>(); }
DesktopWindow &Registry::desktopWindow() { return get<DesktopWindow, LinuxDesktopWindow>(); }
FileSelector &Registry::fileSelector() { return get<FileSelector, LinuxFileSelector>(); }
ScreenInfo &Registry::screenInfo() { return get<ScreenInfo, LinuxScreenInfo>(); }
WindowManager &Registry::windowManager() { return get<WindowManager, LinuxWindowManager>(); }

} // namespace velmora::platform
