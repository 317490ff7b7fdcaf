#pragma once
// The process's scheduling priority as tests of the measuring priority see it.
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

// The nice value, or 999 when it cannot be read (-1 with errno clear is a real value).
inline int currentNice() {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? value : 999;
}

// Only root may raise the priority, and a container may forbid even that; tries and undoes it.
inline bool canRaisePriority() {
    const int before = currentNice();
    if (getuid() != 0 || setpriority(PRIO_PROCESS, 0, -20) != 0)
        return false;
    setpriority(PRIO_PROCESS, 0, before);
    return true;
}
