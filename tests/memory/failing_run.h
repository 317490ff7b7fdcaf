#pragma once
// The program run in a child process, whose state the run may leave anyhow, with memory that
// runs out on cue: the chosen allocation, counted from the start of a window of the run, fails
// alone or with every one after it. A sweep runs the program once for each allocation of the
// window, until the run is over before the chosen one comes.
#include "memory_budget.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Where the count of allocations begins, and where a run whose chosen allocation came without
// stopping it is cut short.
enum class Window {
    kProgram,   // from the program's first allocation to its end
    kUpToStart, // from the program's first allocation to the session's start, after parsing
    kParse,     // the parsing: the keys taken, the files checked and opened, the echo written
    kFromStart, // from the session's start to the program's end
    kTestStart, // from the run of the test list to the first test's canStart, after its title
    kEnd,       // from the footer, once written, to the program's end: the end's writes
};

struct FailingRun {
    Window window;
    FailingAllocation::Shortage shortage;
    std::vector<std::string> keys; // the command words after the program's name
};

struct Ending {
    int status; // the exit status; -1 when the run ended by a signal
    std::string console;
};

// The exit status of a run cut short at its window's end.
inline constexpr int kPastWindow = 98;

inline constexpr char kFatalLine[] = "FATAL FAIL: Cannot allocate memory\n";

// How many times the line stands at the start of a line of the text.
inline int timesStartingALine(const std::string& text, const std::string& line) {
    int times = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        if (at == 0 || text[at - 1] == '\n')
            ++times;
    return times;
}

inline bool startsItsLine(const std::string& text, const std::string& line) {
    return timesStartingALine(text, line) > 0;
}

// Every "FATAL FAIL" of the text is a whole FATAL line at the start of its own line, however many
// writers the file had.
inline void expectWholeFatalLines(const std::string& text) {
    const std::string fatal = "FATAL FAIL";
    const std::string line = kFatalLine;
    for (size_t at = text.find(fatal); at != std::string::npos; at = text.find(fatal, at + 1)) {
        const bool lineStart = at == 0 || text[at - 1] == '\n';
        EXPECT_TRUE(lineStart && text.compare(at, line.size(), line) == 0)
            << "a FATAL line cut or joined at byte " << at << "\n"
            << text;
    }
}

// The run with the allocation failing that comes the given count into the window: false when
// the run, or its window, was over before it came. The console is standard output.
bool runFailing(const FailingRun& run, long long failing, const TempDir& dir, Ending& ending);

// Runs the program for every allocation of the window in turn; before each run prepare() puts
// the files in place, and check(ending) looks at each run the failure came to.
template <class Prepare, class Check>
void sweepFailures(const FailingRun& run, const TempDir& dir, Prepare prepare, Check check) {
    Ending ending;
    for (long long failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        prepare();
        if (!runFailing(run, failing, dir, ending))
            break;
        EXPECT_NE(ending.status, -1) << "the run ended by a signal\n" << ending.console;
        if (ending.status == -1)
            break;
        check(ending);
    }
}
