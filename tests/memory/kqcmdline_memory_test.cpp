// A response file whose keys cannot all be held in memory is a file that fails to read: wherever
// the memory runs out (a line, the joined text, its words, the keys), none of its keys is
// inserted and the failure is reported once.
#include "capture.h"
#include "console.h"
#include "kqcmdline.h"
#include "memory_budget.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string keys(const kqCommandList& list) {
    std::string text;
    for (const kqCommandKey& key : list)
        text += std::string(1, key.key) + "[" + key.arg.data + "]";
    return text;
}

// From room for little more than the report to room for every key, in steps that let memory run
// out at each stage of the read.
constexpr std::size_t kLeast = 4 << 10;
constexpr std::size_t kMost = 192 << 10;
constexpr std::size_t kStep = 1 << 10;
constexpr int kKeys = 500;

TEST(KqCommandListFileOutOfMemory, EveryKeyOrNone) {
    TempDir dir;
    const SessionDirsGuard dirs{dir.dir().c_str(), "", ""};
    const ConsoleGuard console{OUT_ERR};
    std::string content;
    std::string every = "a[]";
    for (int i = 0; i < kKeys; ++i) {
        const std::string pair = "Name" + std::to_string(i) + "=" + std::to_string(i);
        content += "-d " + pair + "\n";
        every += "d[" + pair + "]";
    }
    every += "b[]";
    dir.write("keys.rsp", content);
    const std::string failure =
        "-- Can't read file " + dir.file("keys.rsp") + ": Cannot allocate memory\n";
    std::set<bool> outcomes;
    for (std::size_t budget = kLeast; budget <= kMost; budget += kStep) {
        SCOPED_TRACE(budget);
        kqCommandList list;
        list.setArgs("-a -b");
        bool inserted = false;
        const std::string shown = captureStdout([&] {
            const MemoryBudget memory(budget);
            inserted = list.insertFromFile("keys.rsp", list.head->next);
        });
        // Compared whole but not printed: the keys of a failure would fill the screen.
        EXPECT_TRUE(keys(list) == (inserted ? every : "a[]b[]")) << "keys of the file in part";
        EXPECT_EQ(shown, inserted ? "" : failure);
        outcomes.insert(inserted);
    }
    EXPECT_EQ(outcomes, (std::set<bool>{false, true})) << "the budgets reach the whole file";
}

} // namespace
