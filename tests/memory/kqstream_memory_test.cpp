// The line reader when memory runs out: a line that cannot be held is a failed read like any
// other, reported once with the system's reason after the lines before it; what follows a NUL
// is dropped unheld, so a file of NUL lines takes no memory.
#include "console.h"
#include "kqstream.h"
#include "line_reads.h"
#include "memory_budget.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Room for short lines, not for a line of twice as much.
constexpr std::size_t kBudget = std::size_t{1} << 20;
const std::string kTooLong(2 * kBudget, 'x');

TEST(KqIStreamGetlineOutOfMemory, ALineThatCannotBeHeldEndsTheRead) {
    ConsoleGuard console{OUT_ERR};
    TempDir dir;
    const std::string path = dir.file("lines.txt");
    const std::string nul(1, '\0');
    const struct {
        const char* what;
        std::string content;
        std::vector<std::string> lines;
        bool failed;
    } cases[] = {
        {"a line too long to hold", "first\n" + kTooLong + "\nafter\n", {"first"}, true},
        {"the rest of a line after a NUL",
         "a" + nul + kTooLong + "\nafter\n",
         {"a", "after"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("lines.txt", c.content);
        i_stream in(path.c_str(), kIosRead | kIosUnresolved, true);
        std::vector<std::string> lines;
        const std::string shown = [&] {
            const MemoryBudget memory(kBudget);
            return readEveryLine(in, lines);
        }();
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(in.readFailed(), c.failed);
        EXPECT_EQ(shown,
                  c.failed ? "-- Can't read file " + path + ": Cannot allocate memory\n" : "");
    }
}

} // namespace
