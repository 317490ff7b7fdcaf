// The veltrum program: one session runs the command line, then ends the run. The exit status is
// 0 whatever was measured; a run stopped by a FATAL FAIL line exits with 1, as does one that
// memory ran out for where nothing else caught it, and a run in which a write to one of its
// files failed exits with 2.
#include "kq.h"
#include "zepcore.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Flush-to-zero: denormal results would slow the measured loops by orders of magnitude.
constexpr unsigned int kFlushToZero = 0x8000;

// A standard descriptor the shell closed (">&-") would go to the first file the run opens, and
// the console would write into that file. /dev/null holds each closed one instead. No static
// initialiser opens a file, and what the loader and the sanitizers' runtime open before main
// they close again, so no file can have taken a closed descriptor yet.
void holdClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Kept open until the process ends; where /dev/null cannot be opened, fd stays closed.
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // The lowest free descriptor: fd, unless one below it stayed closed and took the file.
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    holdClosedStandardDescriptors();
    // Called directly: the library binding is not made yet.
    zepFpuSsx4VN(zepSsxSetControl, kFlushToZero, kFlushToZero);
    return kqSession::runProgram(argc, argv);
}
