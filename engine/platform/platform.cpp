#include "engine/platform/platform.h"

#include "engine/platform/linux_roles.h"
#include "engine/platform/role_slots.h"

namespace velmora::platform {

// The roles that need no widgets; the window roles are kept by the
// screens' library (app/platform/platform_windows.cpp).
using detail::get;
using detail::slot;

void Registry::registerPackageInfo(std::shared_ptr<PackageInfo> role) { slot<PackageInfo>() = std::move(role); }
void Registry::registerPaths(std::shared_ptr<Paths> role) { slot<Paths>() = std::move(role); }
void Registry::registerPreferences(std::shared_ptr<PreferencesBackend> role) {
    slot<PreferencesBackend>() = std::move(role);
}
PackageInfo &Registry::packageInfo() { return get<PackageInfo, LinuxPackageInfo>(); }
Paths &Registry::paths() { return get<Paths, LinuxPaths>(); }
PreferencesBackend &Registry::preferences() { return get<PreferencesBackend, LinuxPreferencesBackend>(); }

} // namespace velmora::platform
