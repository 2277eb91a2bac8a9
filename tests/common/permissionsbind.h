#pragma once

// Makes file permissions bind the calling thread while it lives, also when
// the tests run as root: root passes permission checks only through the
// capabilities that override them, and this takes those out of the thread's
// effective set (they stay permitted, so they come back afterwards). A user
// without them is bound anyway.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsBind
{
public:
    PermissionsBind()
    {
        if (!get(saved))
            return;
        __user_cap_data_struct bound[_LINUX_CAPABILITY_U32S_3];
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
            bound[i] = saved[i];
        bound[0].effective &= ~overrides;
        changed = set(bound);
        __user_cap_data_struct now[_LINUX_CAPABILITY_U32S_3];
        active = get(now) && (now[0].effective & overrides) == 0;
    }
    ~PermissionsBind()
    {
        if (changed)
            set(saved);
    }
    PermissionsBind(const PermissionsBind &) = delete;
    PermissionsBind &operator=(const PermissionsBind &) = delete;

    // False when the overriding capabilities could not be put aside.
    bool isActive() const { return active; }

private:
    static constexpr unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

    static bool get(__user_cap_data_struct *data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capget, &header, data) == 0;
    }
    static bool set(const __user_cap_data_struct *data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3]{};
    bool changed = false;
    bool active = false;
};
