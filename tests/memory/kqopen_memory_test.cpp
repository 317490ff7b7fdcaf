// Memory that runs out while the run's files open, or while they are committed, takes them back
// as a file that fails to open does: every file is as it was and none is made, or else every
// one is committed, whichever allocation it is.
#include "failing_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Earlier results of three file keys, and two files the run would make: the parameter-name
// table, opened first, and the ini file to write back, opened before any output file.
const std::vector<std::string> kEarlierFiles = {"a.txt", "b.csv", "c_sum.csv"};
const std::vector<std::string> kNewFiles = {"d_name.csv", "e.ini"};

std::string earlierText(const std::string& name) {
    return "earlier " + name + "\n";
}

// What the run may have done to the files: nothing, or what committing them does.
struct FilesSeen {
    int unchanged = 0; // earlier files as they were, new files absent
    int committed = 0; // earlier files emptied or written anew, new files made
};

FilesSeen lookAtFiles(const TempDir& dir, const std::vector<ino_t>& inodes) {
    FilesSeen seen;
    for (size_t i = 0; i < kEarlierFiles.size(); ++i) {
        struct stat info;
        const bool same = stat(dir.file(kEarlierFiles[i]).c_str(), &info) == 0 &&
                          info.st_ino == inodes[i] &&
                          dir.read(kEarlierFiles[i]) == earlierText(kEarlierFiles[i]);
        ++(same ? seen.unchanged : seen.committed);
    }
    for (const std::string& name : kNewFiles)
        ++(std::filesystem::exists(dir.file(name)) ? seen.committed : seen.unchanged);
    return seen;
}

TEST(FilesOutOfMemory, AShortageWhileTheFilesOpenChangesNoneOrCommitsAll) {
    const TempDir dir;
    const FailingRun run{Window::kParse,
                         FailingAllocation::kPassing,
                         {"-B", "-q" + dir.file("d_name.csv"), "-o" + dir.file("a.txt"),
                          "-r" + dir.file("b.csv"), "-u" + dir.file("c_sum.csv"),
                          "-I" + dir.file("e.ini")}};
    std::vector<ino_t> inodes;
    const auto prepare = [&] {
        inodes.clear();
        for (const std::string& name : kEarlierFiles) {
            std::filesystem::remove(dir.file(name)); // a file of its own again
            dir.write(name, earlierText(name));
            struct stat info;
            stat(dir.file(name).c_str(), &info);
            inodes.push_back(info.st_ino);
        }
        for (const std::string& name : kNewFiles)
            std::filesystem::remove(dir.file(name));
    };
    const int files = static_cast<int>(kEarlierFiles.size() + kNewFiles.size());
    sweepFailures(run, dir, prepare, [&](const Ending& ending) {
        const FilesSeen seen = lookAtFiles(dir, inodes);
        EXPECT_TRUE(seen.unchanged == files || seen.committed == files)
            << seen.unchanged << " files as they were, " << seen.committed << " committed\n"
            << ending.console;
        if (ending.status == 1) {
            EXPECT_TRUE(startsItsLine(ending.console, kFatalLine)) << ending.console;
        }
    });
}

} // namespace
