// A .cfg file whose keys cannot all be held in memory stops the run as a .cfg file that fails
// to read: no key of it is taken. Keys read whole that memory does not let be taken stop the run
// with a FATAL line of their own, and no file is opened.
#include "capture.h"
#include "console.h"
#include "fake_session.h"
#include "memory_budget.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// The line itself fits; the words and keys split from it, some tens of bytes each, do not.
constexpr std::size_t kBudget = std::size_t{1} << 20;
constexpr int kKeys = 40000;

TEST(CommandSourcesOutOfMemory, ACfgLineWhoseKeysCannotBeHeldStopsTheRun) {
    TempDir dir;
    const SessionDirsGuard dirs{"", "", ""};
    const ConsoleGuard console{OUT_ERR};
    FakeSession fake;
    std::filesystem::create_directory(dir.file("bin"));
    std::string line;
    for (int i = 0; i < kKeys; ++i)
        line += "-B ";
    dir.write("bin/kq.cfg", line + "\n");
    const std::string program = dir.file("bin/kq");
    char* argv[] = {const_cast<char*>(program.c_str())};
    bool parsed = true;
    const std::string shown = captureStdout([&] {
        const MemoryBudget memory(kBudget);
        parsed = fake.session.parseCommandLine(1, argv);
    });
    const std::string cfg = dir.file("bin/kq.cfg");
    EXPECT_EQ(shown, "-- Can't read file " + cfg + ": Cannot allocate memory\n" +
                         "Command line options: read from " + cfg + " file\n" +
                         "FATAL FAIL: can't open output file for writing\n");
    EXPECT_FALSE(parsed);
}

// What a parse under a budget came to.
enum class Parse { kReadFailed, kKeysNotTaken, kParsed };

// From room for too little of the response file to room for every key, its echo and its files:
// the key is long, so that its echo and its value outweigh the rest.
constexpr std::size_t kLongKey = 64 << 10;
constexpr std::size_t kLeast = 64 << 10;
constexpr std::size_t kMost = 2 << 20;
constexpr std::size_t kStep = 16 << 10;

TEST(CommandSourcesOutOfMemory, KeysThatCannotBeTakenStopTheRunAndOpenNoFile) {
    TempDir dir;
    const SessionDirsGuard dirs{"", "", ""};
    const ConsoleGuard console{OUT_ERR};
    dir.write("k.rsp", "-B -dName=" + std::string(kLongKey, 'x') + "\n");
    const std::string program = dir.file("kq");
    const char* args[] = {program.c_str(), "-gS.end", "-o", "-@k.rsp"};
    std::set<Parse> outcomes;
    for (std::size_t budget = kLeast; budget <= kMost; budget += kStep) {
        SCOPED_TRACE(budget);
        FakeSession fake;
        bool parsed = true;
        const std::string shown = captureStdout([&] {
            const MemoryBudget memory(budget);
            parsed = fake.session.parseCommandLine(4, const_cast<char**>(args));
        });
        const bool opened = std::filesystem::exists(dir.file("kq.txt"));
        std::filesystem::remove(dir.file("kq.txt"));
        Parse outcome = Parse::kParsed;
        if (shown.rfind("-- Can't read file " + dir.file("k.rsp"), 0) == 0)
            outcome = Parse::kReadFailed;
        else if (!parsed)
            outcome = Parse::kKeysNotTaken;
        outcomes.insert(outcome);
        EXPECT_EQ(parsed, outcome == Parse::kParsed);
        EXPECT_EQ(opened, outcome == Parse::kParsed);
        if (outcome != Parse::kKeysNotTaken)
            continue;
        // Checked as after any fatal stop, the signal file is written at the run's end.
        EXPECT_EQ(shown, "FATAL FAIL: Cannot allocate memory\n");
        EXPECT_STREQ(fake.session.sglName.data, dir.file("S.end").c_str());
    }
    EXPECT_EQ(outcomes, (std::set<Parse>{Parse::kReadFailed, Parse::kKeysNotTaken, Parse::kParsed}))
        << "the budgets reach every stage";
}

} // namespace
