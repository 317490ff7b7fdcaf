#pragma once
// The real veltrum program, run in a directory of its own through a link placed there, so that
// every file it writes by default lands in that directory.
#include "temp_dir.h"

#include <algorithm>
#include <cstdio>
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

    // The real veltrum, or another program of this build given by its path.
    explicit VeltrumDir(const char* program = VELTRUM_PROGRAM) {
        std::filesystem::create_symlink(program, dir.file("veltrum"));
    }

    // Later runs start as nobody (uid 65534), who then owns the directory and every file in
    // it: root may do what an ordinary user may not. Only root can do this; false otherwise.
    bool runAsNobody() {
        constexpr uid_t kNobody = 65534;
        bool owned = lchown(dir.dir().c_str(), kNobody, kNobody) == 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.dir()))
            owned = lchown(entry.path().c_str(), kNobody, kNobody) == 0 && owned;
        launcher = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        return owned;
    }

    // A run started in the directory as ./veltrum, with the input text on standard input.
    RunOutcome run(const std::string& args, const std::string& input = "") const {
        return runFrom("", "./veltrum", args, input);
    }

    // A run started from a folder of the directory with the program path as given.
    RunOutcome runFrom(const std::string& folder, const std::string& program,
                       const std::string& args, const std::string& input = "") const {
        dir.write("stdin.txt", input);
        // The runner is empty for a native build, the emulator where the kernel runs no
        // programs of the build's word size.
        const std::string command = "cd '" + dir.dir() + folder + "' && " + memoryLimitSetting() +
                                    launcher + VELTRUM_RUNNER " " + program + " " + args +
                                    " 2>&1 <'" + dir.file("stdin.txt") + "'";
        FILE* pipe = startWithinFileSizeLimit(command);
        RunOutcome outcome{"", -1};
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            outcome.console.append(buffer, n);
        const int status = pclose(pipe);
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

private:
    std::string launcher; // what starts the runs as another user; empty for the tests' own

    // Set by the shell that starts the run: lowered in this process, the limit would bind its
    // own allocations while it starts the run.
    std::string memoryLimitSetting() const {
        if (memoryLimit == RLIM_INFINITY)
            return "";
        return "ulimit -v " + std::to_string(memoryLimit / 1024) + " && ";
    }

    // The shell and the program inherit the lowered limit; this process has its own back as
    // soon as they are started.
    FILE* startWithinFileSizeLimit(const std::string& command) const {
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = std::min(fileSizeLimit, saved.rlim_cur);
        setrlimit(RLIMIT_FSIZE, &lowered);
        FILE* pipe = popen(command.c_str(), "r");
        setrlimit(RLIMIT_FSIZE, &saved);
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
