// A .cfg file whose keys cannot all be held in memory stops the run as a .cfg file that fails
// to read: no key of it is taken.
#include "capture.h"
#include "console.h"
#include "fake_session.h"
#include "memory_budget.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
