// Output files opened together with their content kept: nothing is written to them, not even the
// report of a file that fails after them, until they are committed; then those to be written
// from their start are emptied. Withdrawn, they are as they were, and a file their opens made
// is gone.
#include "kqcstream.h"
#include "kqstream.h"

#include "capture.h"
#include "console.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

ino_t inodeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct KeptCase {
    const char* what;
    bool committed;
    const char* written;  // what written.csv holds at the end
    const char* appended; // what appended.txt holds at the end
    const char* made;     // what made.csv holds at the end, null when it is gone
};

const KeptCase kCases[] = {
    {"committed", true, "row\n", "earlier\nrow\n", "row\nrow\n"},
    {"withdrawn", false, "earlier\n", "earlier\n", nullptr},
};

TEST(KqFileListKept, FilesChangeOnlyOnceCommitted) {
    for (const KeptCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const ConsoleGuard console{OUT_ERR};
        dir.write("written.csv", "earlier\n");
        dir.write("appended.txt", "earlier\n");
        const ino_t writtenInode = inodeOf(dir.file("written.csv"));
        kqOStream listing;
        kqCStream table;
        // The made file is held by both lists, as stream keys naming one file share it.
        const std::string shown = captureStdout([&] {
            EXPECT_TRUE(table.addKeptStream(dir.file("written.csv").c_str(), false));
            EXPECT_TRUE(listing.addKeptStream(dir.file("appended.txt").c_str(), true));
            EXPECT_TRUE(table.addKeptStream(dir.file("made.csv").c_str(), false));
            EXPECT_TRUE(listing.addKeptStream(dir.file("made.csv").c_str(), false));
            EXPECT_FALSE(listing.addKeptStream(dir.file("nothere/x.txt").c_str(), false));
            listing << MSG_FAIL << "not yet\n" << MSG_END;
        });
        EXPECT_EQ(shown, "-- Can't open file " + dir.file("nothere/x.txt") + " to write: \n");
        EXPECT_EQ(dir.read("written.csv"), "earlier\n") << "kept until committed";
        if (c.committed) {
            table.commitKept();
            listing.commitKept();
            table.writeWhole("row\n");
            listing << MSG_FAIL << "row\n" << MSG_END;
        } else {
            table.withdrawOwn();
            listing.withdrawOwn();
        }
        table.releaseOwn();
        listing.releaseOwn();
        EXPECT_EQ(dir.read("written.csv"), c.written);
        EXPECT_EQ(inodeOf(dir.file("written.csv")), writtenInode);
        EXPECT_EQ(dir.read("appended.txt"), c.appended);
        if (c.made == nullptr)
            EXPECT_FALSE(std::filesystem::exists(dir.file("made.csv"))) << "made by the opens";
        else
            EXPECT_EQ(dir.read("made.csv"), c.made) << "one file, written by two lists";
    }
}

} // namespace
