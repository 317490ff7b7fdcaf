#pragma once
// A small tmpfs mounted on a directory for as long as the guard lives, so that a test can fill a
// file system up. It is mounted in a mount namespace of the process's own, which only the process
// and the children it forks meanwhile see, and which the process leaves again at the end; nothing
// of it reaches the host's mounts. Mounting needs root.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class SmallFileSystem {
public:
    // options as mount(8) takes them for tmpfs, e.g. "size=128k".
    SmallFileSystem(const std::string& directory, const std::string& options) {
        originalNamespace = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        originalDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (originalNamespace < 0 || originalDirectory < 0) {
            refused("opening the process's mount namespace");
        } else if (unshare(CLONE_NEWNS) != 0) {
            refused("unshare(CLONE_NEWNS)");
        } else {
            entered = true;
            // Mounts made from here on must not reach the namespace the process came from.
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                refused("making the mounts private");
            else if (mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0)
                refused("mounting a tmpfs");
        }
    }

    // The namespace, and the tmpfs with it, goes when the last process leaves it. Entering a
    // mount namespace moves the process to its root directory: the working directory comes back.
    ~SmallFileSystem() {
        if (entered &&
            (setns(originalNamespace, CLONE_NEWNS) != 0 || fchdir(originalDirectory) != 0))
            ADD_FAILURE() << "the process could not return to its mount namespace: "
                          << std::strerror(errno);
        if (originalNamespace >= 0)
            close(originalNamespace);
        if (originalDirectory >= 0)
            close(originalDirectory);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Why the file system could not be mounted; empty when it is there.
    const std::string& failure() const { return why; }

private:
    int originalNamespace = -1;
    int originalDirectory = -1;
    bool entered = false;
    std::string why;

    void refused(const char* step) { why = std::string(step) + ": " + std::strerror(errno); }
};
