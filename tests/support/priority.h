#pragma once
// The process's scheduling priority as tests of the measuring priority see it.
#include "child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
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

// Whether this process could give up root for nobody (uid 65534): a user namespace that maps
// root alone cannot. Tried in a child, so this process stays as it is; a child that did not
// start fails the test.
inline bool canBecomeNobody() {
    if (getuid() != 0)
        return true; // already not root
    const ChildProcess child;
    if (child.inChild())
        _exit(setresuid(65534, 65534, 65534) == 0 ? 0 : 1);
    EXPECT_TRUE(child.started());
    const int status = child.wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
