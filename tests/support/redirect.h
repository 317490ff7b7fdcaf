#pragma once
// One of this process's descriptors, a standard one or any other, pointed elsewhere for the life of
// the guard, as a shell's redirection points it before a program starts; what it pointed to before
// comes back when the guard ends. The C library's standard streams are flushed at both ends, so
// that no text crosses from one file to the other.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

class RedirectGuard {
public:
    // To the file opened with these open() flags: O_WRONLY | O_APPEND for ">>", O_WRONLY |
    // O_TRUNC for ">", O_RDONLY for "<"; a missing file is created.
    RedirectGuard(int fd, const std::string& path, int flags) : fd(fd), saved(dup(fd)) {
        flushStandardStreams();
        const int opened = open(path.c_str(), flags | O_CREAT, 0666);
        dup2(opened, fd);
        close(opened);
    }
    // To a descriptor the caller holds, such as one end of a pipe.
    RedirectGuard(int fd, int to) : fd(fd), saved(dup(fd)) {
        flushStandardStreams();
        dup2(to, fd);
    }
    // A descriptor that was not open before is closed again.
    ~RedirectGuard() {
        flushStandardStreams();
        if (saved < 0) {
            close(fd);
            return;
        }
        dup2(saved, fd);
        close(saved);
    }
    RedirectGuard(const RedirectGuard&) = delete;
    RedirectGuard& operator=(const RedirectGuard&) = delete;

private:
    static void flushStandardStreams() {
        std::fflush(stdout);
        std::fflush(stderr);
    }

    int fd;
    int saved;
};
