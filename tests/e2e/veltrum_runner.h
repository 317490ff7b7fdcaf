#pragma once
// The real veltrum program, run in a directory of its own through a link placed there, so that
// every file it writes by default lands in that directory.
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct RunOutcome {
    std::string console; // standard output and standard error, interleaved
    int exitStatus;
};

class VeltrumDir {
public:
    TempDir dir;
    // The file-size limit in bytes that the runs start under; none unless a test sets one.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // The address-space limit in bytes that the runs start under; none unless a test sets one.
    rlim_t memoryLimit = RLIM_INFINITY;
    // The number of descriptors the runs may hold open; none unless a test sets one.
    rlim_t descriptorLimit = RLIM_INFINITY;

    // The real veltrum, or another program of this build given by its path.
    explicit VeltrumDir(const char* program = VELTRUM_PROGRAM) {
        std::filesystem::create_symlink(program, dir.file("veltrum"));
    }

    // Later runs start as nobody (uid 65534), who then owns the directory and every file in
    // it: root may do what an ordinary user may not. The build tree may lie where nobody cannot
    // enter (a clone in a private home), so they start a copy of the program placed here instead
    // of the link, its libraries in a folder beside it. Only root can do this. Empty when the
    // runs can start so, else why they cannot.
    std::string runAsNobody() {
        const std::string asNobody = "setpriv --reuid=" + std::to_string(kNobody) +
                                     " --regid=" + std::to_string(kNobody) + " --clear-groups ";
        if (!succeeds(asNobody + "true"))
            return "this host does not let root start programs as nobody (uid 65534)";
        placeCopyOfProgram();
        if (!giveAllToNobody())
            return "this host does not let root give files to nobody (uid 65534)";
        const std::string libraries = dir.file(kLibraries);
        if (!succeeds(asNobody + "test -x '" + libraries + "'"))
            return "nobody (uid 65534) cannot reach the temporary directory " + dir.dir();
        // The loader looks here before the build tree the program's own search path names.
        launcher = "LD_LIBRARY_PATH='" + libraries + "' " + asNobody;
        return "";
    }

    // A run started in the directory as ./veltrum, with the input text on standard input.
    RunOutcome run(const std::string& args, const std::string& input = "") const {
        return runFrom("", "./veltrum", args, input);
    }

    // A run started from a folder of the directory with the program path as given.
    RunOutcome runFrom(const std::string& folder, const std::string& program,
                       const std::string& args, const std::string& input = "") const {
        return start(folder, program, args, "2>&1", input);
    }

    // A run in the directory whose standard output or error the shell redirects as given
    // (">>history.log", "2>>errors.log"); the outcome's console is what still reaches the pipe.
    RunOutcome runRedirected(const std::string& args, const std::string& redirections) const {
        return start("", "./veltrum", args, redirections, "");
    }

private:
    std::string launcher; // what starts the runs as another user; empty for the tests' own

    RunOutcome start(const std::string& folder, const std::string& program, const std::string& args,
                     const std::string& redirections, const std::string& input) const {
        dir.write("stdin.txt", input);
        // The runner is empty for a native build, the emulator where the kernel runs no
        // programs of the build's word size.
        const std::string command = "cd '" + dir.dir() + folder + "' && " + memoryLimitSetting() +
                                    launcher + descriptorLimitSetting() + VELTRUM_RUNNER " " +
                                    program + " " + args + " " + redirections + " <'" +
                                    dir.file("stdin.txt") + "'";
        FILE* pipe = startWithinFileSizeLimit(command);
        RunOutcome outcome{"", -1};
        if (pipe == nullptr)
            return outcome;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            outcome.console.append(buffer, n);
        const int status = pclose(pipe);
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    static constexpr uid_t kNobody = 65534;
    static constexpr char kLibraries[] = "libraries"; // the folder of the copied libraries

    static constexpr int kShellNotRun = 127; // the shell's own status for a command it cannot run

    // Whether the shell ran the command to a zero exit; a shell that did not start fails the test
    // too. Forked here, as std::system reports a failed start as the shell's own status 127.
    static bool succeeds(const std::string& command) {
        const ChildProcess shell;
        if (shell.inChild()) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(kShellNotRun);
        }
        EXPECT_TRUE(shell.started()) << command;
        const int status = shell.wait();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The program the link names, copied in its place, and the build's shared libraries (with
    // their links by soname) copied into a folder of their own.
    void placeCopyOfProgram() {
        namespace fs = std::filesystem;
        const fs::path program = fs::read_symlink(dir.file("veltrum"));
        fs::remove(dir.file("veltrum"));
        fs::copy_file(program, dir.file("veltrum"));
        const fs::path libraries = dir.file(kLibraries);
        fs::create_directory(libraries);
        for (const fs::directory_entry& entry : fs::directory_iterator(VELTRUM_LIBRARY_DIR)) {
            if (entry.path().filename().string().find(".so") != std::string::npos)
                fs::copy(entry.path(), libraries / entry.path().filename(),
                         fs::copy_options::copy_symlinks);
        }
    }

    bool giveAllToNobody() const {
        bool owned = lchown(dir.dir().c_str(), kNobody, kNobody) == 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.dir()))
            owned = lchown(entry.path().c_str(), kNobody, kNobody) == 0 && owned;
        return owned;
    }

    // Set by the shell that starts the run: lowered in this process, the limit would bind its
    // own allocations while it starts the run.
    std::string memoryLimitSetting() const {
        if (memoryLimit == RLIM_INFINITY)
            return "";
        return "ulimit -v " + std::to_string(memoryLimit / 1024) + " && ";
    }

    // Set for the program alone: the shell needs descriptors above the limit to redirect the
    // program's output.
    std::string descriptorLimitSetting() const {
        if (descriptorLimit == RLIM_INFINITY)
            return "";
        const std::string limit = std::to_string(descriptorLimit);
        return "prlimit --nofile=" + limit + ":" + limit + " ";
    }

    // The shell and the program inherit the lowered limit; this process has its own back as
    // soon as they are started, before it reports a failed start.
    FILE* startWithinFileSizeLimit(const std::string& command) const {
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = std::min(fileSizeLimit, saved.rlim_cur);
        setrlimit(RLIMIT_FSIZE, &lowered);
        FILE* pipe = popen(command.c_str(), "r");
        const int startError = errno;
        setrlimit(RLIMIT_FSIZE, &saved);
        if (pipe == nullptr)
            ADD_FAILURE() << "the run did not start: popen: " << std::strerror(startError) << "\n"
                          << command;
        return pipe;
    }
};

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The text's lines without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fields of a CSV line, at least one; nothing in the tables is quoted.
inline std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The texts must stand in the given order; the place after the last one, or npos.
inline size_t findInOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t from = 0;
    for (const std::string& part : parts) {
        const size_t at = text.find(part, from);
        if (at == std::string::npos)
            return std::string::npos;
        from = at + part.size();
    }
    return from;
}

// The run header's first line, written once the run gets past parsing and the help.
inline constexpr char kHeader[] = "| CPU      : ";

// The version banner, written for -v, -h and -? before anything else of the run.
inline constexpr char kBanner[] = "Veltrum (KQ) version 2.0\n";
