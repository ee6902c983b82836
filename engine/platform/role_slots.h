#pragma once

#include <memory>

namespace velmora::platform::detail {

// One slot per role; an empty slot is filled with the Linux layer at first
// use. Each role is kept by one library only: the window roles by the
// screens' library, the others by the rules' library.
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

} // namespace velmora::platform::detail
