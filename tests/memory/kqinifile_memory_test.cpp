// An ini file that cannot be held in memory is a file whose read fails: nothing of it is kept,
// the failure is reported once, and in update mode the file is never rewritten. A rewrite that
// memory does not let be made is a failed write, and the file keeps its old text.
#include "kqinifile.h"

#include "capture.h"
#include "console.h"
#include "memory_budget.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kItems = 300;

// Two sections, the first with many items; "t" ends the file.
std::string manyItems() {
    std::string text = "[s]\n";
    for (int i = 0; i < kItems; ++i)
        text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    return text + "[t]\nj=2\n";
}

// What the file gave, read back: the first and last item of each section.
std::string heldItems(const kqIniFile& ini) {
    const std::string last = "k" + std::to_string(kItems - 1);
    return std::string(ini.read("s", "k0", "-").data) + " " +
           ini.read("s", last.c_str(), "-").data + " " + ini.read("t", "j", "-").data;
}

class KqIniFileOutOfMemory : public testing::Test {
protected:
    TempDir dir;
    const ConsoleGuard console{OUT_ERR};
    const std::string path = dir.file("t.ini");
    const std::string failure = "-- Can't read file " + path + ": Cannot allocate memory\n";

    // The console text of an open under the budget.
    std::string openWithin(kqIniFile& ini, std::size_t budget, bool update, bool& opened) {
        return captureStdout([&] {
            const MemoryBudget memory(budget);
            opened = ini.open(path.c_str(), update);
        });
    }
};

// From room for little more than the report to room for the whole file, in steps that let
// memory run out at each stage: a line, a section, an item, the index by name.
TEST_F(KqIniFileOutOfMemory, TheWholeFileOrNothing) {
    dir.write("t.ini", manyItems());
    std::set<bool> outcomes;
    for (std::size_t budget = 4 << 10; budget <= (160 << 10); budget += 1 << 10) {
        SCOPED_TRACE(budget);
        kqIniFile ini;
        bool opened = false;
        const std::string shown = openWithin(ini, budget, false, opened);
        EXPECT_EQ(shown, opened ? "" : failure);
        EXPECT_EQ(heldItems(ini), opened ? "0 " + std::to_string(kItems - 1) + " 2" : "- - -");
        outcomes.insert(opened);
    }
    EXPECT_EQ(outcomes, (std::set<bool>{false, true})) << "the budgets reach the whole file";
}

TEST_F(KqIniFileOutOfMemory, AFileNotHeldIsNeverRewritten) {
    const struct {
        const char* what;
        std::string text;
        std::size_t budget;
    } cases[] = {
        {"items too many to hold", manyItems(), 8 << 10},
        {"a line too long to hold", "[s]\nk=1\nv=" + std::string(2 << 20, 'v') + "\n[t]\nj=2\n",
         1 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("t.ini", c.text);
        kqIniFile ini;
        bool opened = true;
        EXPECT_EQ(openWithin(ini, c.budget, true, opened), failure);
        EXPECT_FALSE(opened);
        EXPECT_EQ(heldItems(ini), "- - -");
        ini.write("s", "k0", "3", "");
        EXPECT_EQ(captureStdout([&] { ini.close(); }), "");
        EXPECT_TRUE(dir.read("t.ini") == c.text) << "the file is unchanged";
    }
}

// The rewrite runs as the object is destroyed, so no shortage may leave it. From room for little
// more than the report to room for the new text and its file.
TEST_F(KqIniFileOutOfMemory, ARewriteThatCannotBeHeldLeavesTheFileAsItWas) {
    const std::string unwritten = "-- Can't write file " + path + ": Cannot allocate memory\n";
    std::set<bool> outcomes;
    for (std::size_t budget = 1 << 10; budget <= (48 << 10); budget += 1 << 10) {
        SCOPED_TRACE(budget);
        dir.write("t.ini", manyItems());
        auto ini = std::make_unique<kqIniFile>();
        ASSERT_TRUE(ini->open(path.c_str(), true));
        ini->write("t", "j", "3", "");
        const std::string shown = captureStdout([&] {
            const MemoryBudget memory(budget);
            ini.reset();
        });
        const bool rewritten = dir.read("t.ini") != manyItems();
        EXPECT_EQ(shown, rewritten ? "" : unwritten);
        if (rewritten) {
            EXPECT_NE(dir.read("t.ini").find("\n[t]\nj=3\n"), std::string::npos);
        }
        outcomes.insert(rewritten);
    }
    EXPECT_EQ(outcomes, (std::set<bool>{false, true})) << "the budgets reach the whole rewrite";
}

// -I naming a symbolic link: whichever allocation of the rewrite fails, realpath's own among
// them, the failure is named, the link stays a link and the file it leads to keeps its old text.
TEST_F(KqIniFileOutOfMemory, ARewriteThroughALinkThatMemoryStopsNamesTheFileAndKeepsTheLink) {
    const std::string link = dir.file("link.ini");
    const std::string oldText = "[s]\nk=1\n";
    const std::string unwritten = "-- Can't write file " + link + ": Cannot allocate memory\n";
    for (long long failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        dir.write("t.ini", oldText);
        std::filesystem::remove(link);
        std::filesystem::create_symlink("t.ini", link);
        auto ini = std::make_unique<kqIniFile>();
        ASSERT_TRUE(ini->open(link.c_str(), true));
        ini->write("s", "k", "2", "");
        bool failed = false;
        const std::string shown = captureStdout([&] {
            const FailingAllocation failure(failing);
            ini.reset();
            failed = FailingAllocation::failed();
        });
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (!failed) {
            EXPECT_EQ(dir.read("t.ini"), "\n[s]\nk=2\n");
            break;
        }
        EXPECT_EQ(shown, unwritten);
        EXPECT_EQ(dir.read("t.ini"), oldText);
    }
}

} // namespace
