#pragma once
// Tests run as root, which reads everything. This makes file permissions count for the calling
// thread and every thread it starts afterwards, by clearing the override capabilities from the
// effective set; they come back when the object goes.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk::testing {

class PermissionChecks {
public:
    PermissionChecks() {
        if (::geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionChecks() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionChecks(const PermissionChecks&) = delete;
    PermissionChecks& operator=(const PermissionChecks&) = delete;

    // Whether permissions now apply (always true for an ordinary user).
    bool active() const { return active_ || ::geteuid() != 0; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace vesk::testing
