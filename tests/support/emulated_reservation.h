#pragma once
// Makes the process reserve file space as it would on a file system that cannot do it itself:
// its fallocate system calls fail with EOPNOTSUPP, so that posix_fallocate falls back on writing
// zero bytes into the range. It lasts for the rest of the process: call it in a child.
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>

// Empty when done, else why the host would not have it.
inline std::string emulateFileSpaceReservation() {
#if defined(__x86_64__)
    constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#else
    constexpr unsigned kArchitecture = AUDIT_ARCH_I386;
#endif
    // Calls of another architecture (none are made) pass; fallocate of this one fails.
    sock_filter steps[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program = {static_cast<unsigned short>(sizeof steps / sizeof steps[0]), steps};
    // A process without the right to gain privileges may filter its own system calls.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return std::string("a system-call filter is refused: ") + std::strerror(errno);
    // A file that is not there tells the filter's answer from the kernel's (EBADF).
    if (fallocate(-1, 0, 0, 1) == 0 || errno != EOPNOTSUPP)
        return "the system-call filter does not reach fallocate";
    return "";
}
