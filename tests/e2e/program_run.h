#pragma once
// A program of this build run in a directory of its own through a link named veltrum placed
// there, so that every file it writes by default lands in that directory. The runner is empty
// for a native build, the emulator where the kernel runs no programs of the build's word size.
#include "temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

struct ProgramOutcome {
    std::string console; // standard output and standard error, interleaved
    int exitStatus;      // -1 when the program did not exit by itself
};

class ProgramRun {
public:
    TempDir dir;

    ProgramRun(const char* program, const char* runner) : runner(runner) {
        std::filesystem::create_symlink(program, dir.file("veltrum"));
    }

    // args are shell words: quote what holds blanks or ';'.
    ProgramOutcome run(const std::string& args) const {
        const std::string command =
            "cd '" + dir.dir() + "' && " + runner + " ./veltrum " + args + " 2>&1 </dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ProgramOutcome outcome{"", -1};
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            outcome.console.append(buffer, n);
        const int status = pclose(pipe);
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

private:
    std::string runner;
};
