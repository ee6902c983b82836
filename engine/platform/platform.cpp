#include "platform/platform.h"

#include "platform/linux_roles.h"

namespace velmora::platform {

namespace {

// The roles that need no widgets; the window roles are kept by the
// screens' library (app/platform/platform_windows.cpp).
// One slot per role; an empty slot is filled with the Linux layer at first use.
template <typename Role>
std::shared_ptr<Role> &slot() {
    static std::shared_ptr<Role> role;
    return role;
}

template <typename Role, typename Fallback>
Role &get() {
    auto &role = slot<Role>();
    if (!role)
        role = std::make_shared<Fallback>();
    return *role;
}

} // namespace

void Registry::registerPackageInfo(std::shared_ptr<PackageInfo> role) { slot<PackageInfo>() = std::move(role); }
void Registry::registerPaths(std::shared_ptr<Paths> role) { slot<Paths>() = std::move(role); }
void Registry::registerPreferences(std::shared_ptr<PreferencesBackend> role) {
    slot<PreferencesBackend>() = std::move(role);
}
PackageInfo &Registry::packageInfo() { return get<PackageInfo, LinuxPackageInfo>(); }
Paths &Registry::paths() { return get<Paths, LinuxPaths>(); }
PreferencesBackend &Registry::preferences() { return get<PreferencesBackend, LinuxPreferencesBackend>(); }

} // namespace velmora::platform
