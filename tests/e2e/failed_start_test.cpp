// The tests' own starts of processes, where no process can start: each fails its test with the
// system's reason, and none signals or waits for a pid of 0 or less, which would stand for every
// process the tests may signal (as root, the whole machine) or for their own process group. The
// kernel refuses the starts and watches the pids, in a child process, so the check sees the real
// calls and a fault reaches no other process.
#include "child_process.h"
#include "running_program.h"
#include "temp_dir.h"
#include "veltrum_runner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <ostream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr __u32 kArch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr __u32 kArch = AUDIT_ARCH_I386;
#endif

// The calls that start a process, refused as where the processes have run out.
const std::vector<int> kStartCalls = {__NR_clone, __NR_clone3, __NR_fork, __NR_vfork};
// The calls whose first argument is a pid to signal or wait for (i386 has a waitpid call too).
#ifdef __NR_waitpid
const std::vector<int> kPidCalls = {__NR_kill, __NR_wait4, __NR_waitpid};
#else
const std::vector<int> kPidCalls = {__NR_kill, __NR_wait4};
#endif

constexpr int kStartError = EAGAIN;         // fork's error where the processes have run out
constexpr __u32 kLowestNegative = 1U << 31; // a pid's sign bit: pids below 0 read unsigned

// A seccomp filter: the start calls fail with kStartError; a pid call for a pid of 0 or less,
// and any call of another ABI (numbered otherwise), ends the process by SIGSYS.
std::vector<sock_filter> startlessFilter() {
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each match jumps over the matches after it to its answer below: one past them the refusal
    // of a start, two past them the check of a pid.
    const size_t matches = kStartCalls.size() + kPidCalls.size();
    for (size_t i = 0; i < matches; ++i) {
        const bool start = i < kStartCalls.size();
        const int call = start ? kStartCalls[i] : kPidCalls[i - kStartCalls.size()];
        const size_t later = matches - 1 - i;
        const auto toAnswer = static_cast<__u8>(later + (start ? 1 : 2));
        filter.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), toAnswer, 0));
    }
    const std::vector<sock_filter> answers = {
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW), // no match
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | kStartError),
        // The pid's low word: the whole of a pid_t.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kLowestNegative, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    filter.insert(filter.end(), answers.begin(), answers.end());
    return filter;
}

// Empty once the filter holds for this process, else why it cannot.
std::string setStartlessFilter() {
    std::vector<sock_filter> filter = startlessFilter();
    const sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return std::string("this host sets no seccomp filter (a user-mode emulator such as "
                           "qemu-user refuses every one, as it could not run under it): ") +
               std::strerror(errno);
    return "";
}

constexpr char kRecord[] = "failures.txt"; // the child's record of its work's failures
constexpr int kNoFilter = 3; // the child's exit status where the filter could not be set

// In a child process: does the work under the filter and records the failures of its checks,
// which the child's copy of the test could not report.
[[noreturn]] void recordWithoutStarts(void (*work)(), const TempDir& dir) {
    const rlimit noCore = {0, 0}; // a SIGSYS leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    if (const std::string why = setStartlessFilter(); !why.empty()) {
        dir.write(kRecord, why);
        _exit(kNoFilter);
    }
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter recorder(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        work();
    }
    std::string record;
    for (int i = 0; i < failures.size(); ++i)
        record += std::string(failures.GetTestPartResult(i).message()) + "\n";
    dir.write(kRecord, record);
    _exit(0);
}

const std::string kForkFailure =
    std::string("the child process did not start: fork: ") + std::strerror(kStartError);
// Without the reason: glibc's popen sets ENOMEM whatever refused the start.
const std::string kPopenFailure = "the run did not start: popen: ";

struct StartCase {
    const char* name;
    void (*work)();
    std::string failure; // what the test's failure says
};

const StartCase kStartCases[] = {
    {"ARunningProgram",
     [] {
         const RunningProgram running(kWaitingProgram);
         EXPECT_TRUE(running.started());
     },
     kForkFailure},
    {"ARunOfTheProgram", [] { VeltrumDir().run("-v"); }, kPopenFailure},
    {"AShellCommand", [] { VeltrumDir().runAsNobody(); }, kForkFailure},
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class AFailedStart : public testing::TestWithParam<StartCase> {};

TEST_P(AFailedStart, FailsItsTestWithTheReasonAndTouchesNoOtherProcess) {
    const StartCase& c = GetParam();
    const TempDir dir;
    const ChildProcess child;
    if (child.inChild())
        recordWithoutStarts(c.work, dir);
    ASSERT_TRUE(child.started());
    const int status = child.wait();
    const std::string record = dir.read(kRecord);
    const bool endedByTheFilter = WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
    ASSERT_FALSE(endedByTheFilter) << "a pid of 0 or less was signalled or waited for";
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by " << strsignal(WTERMSIG(status));
    if (WEXITSTATUS(status) == kNoFilter)
        GTEST_SKIP() << record;
    EXPECT_NE(record.find(c.failure), std::string::npos) << record;
}

INSTANTIATE_TEST_SUITE_P(TestSupport, AFailedStart, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
