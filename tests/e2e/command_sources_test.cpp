// Where the keys come from (arguments, response files, the .cfg file here or beside the
// program), which no key may write, and the set-up failures that stop a run, which leave every
// file as it was. None of these runs reaches the header.
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Files = std::map<std::string, std::string>;

struct SourceCase {
    const char* name;
    Files files; // written before the run, relative to the program's directory
    const char* folder;
    const char* program;
    const char* args;
    std::vector<std::string> shown; // in this order
    int exitStatus;
};

void writeFiles(const TempDir& dir, const Files& files) {
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        dir.write(name, text);
    }
}

const char kVersionEcho[] = "-v: type the version number of the Veltrum and exit\n";
const char kOutputFatal[] = "FATAL FAIL: can't open output file for writing\n";

const SourceCase kSources[] = {
    {"a response file from the input directory, a -@ inside it ignored",
     {{"sub/keys.rsp", "-v\n\"-dName=a b\"\n-@other.rsp\n"}},
     "",
     "./veltrum",
     "-psub -@keys.rsp -B",
     // -v from a response file sets no exit level, so -B is applied, not ignored.
     {"-psub: open test data files & ini-file in ./sub/\n", kVersionEcho,
      "-dName=a b: set KQ parameter Name=a b\n",
      "-@other.rsp: ignored: response file inside a response file\n", "-B: batch mode\n", kBanner},
     0},
    {"an unopenable response file",
     {},
     "",
     "./veltrum",
     "-@missing.rsp -B",
     {"-- Can't open file ./missing.rsp to read: \n", "Command line options: \n-B: batch mode\n",
      kOutputFatal},
     1},
    {"a response file without line ends",
     {},
     "",
     "./veltrum",
     "-@/dev/zero -B",
     {"-- Can't read file /dev/zero: line longer than 16777216 bytes\n",
      "Command line options: \n-B: batch mode\n", kOutputFatal},
     1},
    {"the .cfg file in the current directory",
     {{"veltrum.cfg", "-v -B\n"}},
     "",
     "./veltrum",
     "",
     {"Command line options: read from veltrum.cfg file\n", kVersionEcho,
      "-B: ignored because of -v option\n", kBanner},
     0},
    {"the .cfg file beside the program",
     {{"veltrum.cfg", "-v\n"}, {"elsewhere/other.txt", ""}},
     "elsewhere",
     "../veltrum",
     "",
     {"Command line options: read from ../veltrum.cfg file\n", kVersionEcho, kBanner},
     0},
    {"arguments, and the .cfg file is not read",
     {{"veltrum.cfg", "-B\n"}},
     "",
     "./veltrum",
     "-v",
     {"Command line options: \n", kVersionEcho, kBanner},
     0},
    // The next run would read as its keys what a key writing the .cfg file put there.
    {"the .cfg file here, named by -g",
     {{"veltrum.cfg", "-gveltrum.cfg -v\n"}},
     "",
     "./veltrum",
     "",
     {"-- Can't open file ./veltrum.cfg to write: \n",
      "Command line options: read from veltrum.cfg file\n", kOutputFatal},
     1},
    {"the .cfg file here, named by -r",
     {{"veltrum.cfg", "-rveltrum.cfg -v\n"}},
     "",
     "./veltrum",
     "",
     {"-- Can't open file ./veltrum.cfg to write: \n",
      "Command line options: read from veltrum.cfg file\n", kOutputFatal},
     1},
    {"the .cfg file here, named by -o",
     {{"veltrum.cfg", "-oveltrum.cfg -e\n"}},
     "",
     "./veltrum",
     "",
     {"-- Can't open file ./veltrum.cfg to write: \n",
      "Command line options: read from veltrum.cfg file\n", kOutputFatal},
     1},
    {"the .cfg file here, to be written back as the ini file",
     {{"veltrum.cfg", "-Iveltrum.cfg -B\n"}},
     "",
     "./veltrum",
     "",
     {"-- Can't open file ./veltrum.cfg to write: \n",
      "Command line options: read from veltrum.cfg file\n", kOutputFatal},
     1},
    {"the .cfg file here, read as the ini file",
     {{"veltrum.cfg", "-iveltrum.cfg -v\n"}},
     "",
     "./veltrum",
     "",
     {"Command line options: read from veltrum.cfg file\n", kBanner},
     0},
    {"the .cfg file beside the program, named by -g",
     {{"veltrum.cfg", "-gveltrum.cfg -v\n"}, {"elsewhere/other.txt", ""}},
     "elsewhere",
     "../veltrum",
     "",
     {"-- Can't open file ../veltrum.cfg to write: \n",
      "Command line options: read from ../veltrum.cfg file\n", kOutputFatal},
     1},
    {"the .cfg file beside the program, named by -U",
     {{"veltrum.cfg", "-Uveltrum.cfg -v\n"}, {"elsewhere/other.txt", ""}},
     "elsewhere",
     "../veltrum",
     "",
     {"-- Can't open file ../veltrum.cfg to write: \n",
      "Command line options: read from ../veltrum.cfg file\n", kOutputFatal},
     1},
    // Relative names lead from the program's directory, not from the current one.
    {"the .cfg file of the current directory, the program elsewhere, named by -g",
     {{"elsewhere/veltrum.cfg", "-gelsewhere/veltrum.cfg -v\n"}},
     "elsewhere",
     "../veltrum",
     "",
     {"-- Can't open file ../elsewhere/veltrum.cfg to write: \n",
      "Command line options: read from veltrum.cfg file\n", kOutputFatal},
     1},
};

TEST(VeltrumCommandSources, KeysComeFromArgumentsResponseFilesOrTheCfgFile) {
    for (const SourceCase& c : kSources) {
        SCOPED_TRACE(c.name);
        const VeltrumDir program;
        writeFiles(program.dir, c.files);
        const RunOutcome outcome = program.runFrom(c.folder, c.program, c.args);
        EXPECT_NE(findInOrder(outcome.console, c.shown), std::string::npos) << outcome.console;
        EXPECT_FALSE(contains(outcome.console, kHeader)) << outcome.console;
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        for (const auto& [name, text] : c.files)
            EXPECT_EQ(program.dir.read(name), text) << "a file the keys came from: " << name;
    }
}

struct SetUpFailure {
    const char* args;
    const char* fatalLine;
    void (*prepare)(const TempDir& dir); // more files, beside the earlier ones; null for none
};

const char kIniFatal[] = "FATAL FAIL: can't open ini-file for writing\n";

// The files of an earlier run, and a response file, that a stopped run must leave as they were.
const Files kEarlierFiles = {
    {"veltrum.txt", "earlier report\n"},        {"veltrum.csv", "earlier,table\n"},
    {"veltrum_name.csv", "earlier,names\n"},    {"veltrum_sum.csv", "earlier,summary\n"},
    {"veltrum.ini", "[Veltrum]\nAccuracy=9\n"}, {"veltrum.rsp", "-B\n"},
};

void expectStopped(const RunOutcome& outcome, const char* fatalLine) {
    EXPECT_TRUE(contains(outcome.console, fatalLine)) << outcome.console;
    EXPECT_EQ(outcome.exitStatus, 1);
}

void expectEarlierFilesKept(const TempDir& dir) {
    for (const auto& [name, text] : kEarlierFiles)
        EXPECT_EQ(dir.read(name), text) << name;
}

void hardLinkToTheTable(const TempDir& dir) {
    std::filesystem::create_hard_link(dir.file("veltrum.csv"), dir.file("table.end"));
}
void linkToTheSummary(const TempDir& dir) {
    std::filesystem::create_symlink("veltrum_sum.csv", dir.file("summary.end"));
}
void linkToNowhere(const TempDir& dir) {
    std::filesystem::create_symlink("nothere/x.ini", dir.file("nowhere.ini"));
}
void writeVersionKeys(const TempDir& dir) {
    dir.write("version.rsp", "-v\n");
}

// Each names files that already exist before the unopenable one, or after it.
const SetUpFailure kSetUpFailures[] = {
    {"-o -r -q -u -onothere/x.txt", kOutputFatal, nullptr},
    {"-onothere/x.txt -O -R -U -I", kOutputFatal, nullptr},
    {"-o -r -u -Inothere/x.ini", kIniFatal, nullptr},
    {"-O -i -@missing.rsp", kOutputFatal, nullptr},
    {"-o -r -gnothere/x", kOutputFatal, nullptr},
    // One file named by two keys of different uses, however the name is spelt.
    {"-o -gveltrum.txt -e", kOutputFatal, nullptr},
    {"-gveltrum.csv -r -e", kOutputFatal, nullptr},
    {"-o -r -gtable -e", kOutputFatal, hardLinkToTheTable},
    {"-o -u -gsummary -e", kOutputFatal, linkToTheSummary},
    {"-o -I -rveltrum.ini", kOutputFatal, nullptr},
    {"-o -i -qveltrum.ini", kOutputFatal, nullptr},
    {"-o -@veltrum.rsp -Uveltrum.rsp", kOutputFatal, nullptr},
    {"-o -iveltrum.csv -r -e", kOutputFatal, nullptr},
    // The same with an exit key, wherever it stands: the signal file is written all the same,
    // and -I names a file to keep.
    {"-gveltrum.txt -o -v", kOutputFatal, nullptr},
    {"-rveltrum.csv -gveltrum.csv -h", kOutputFatal, nullptr},
    {"-gveltrum.txt -o -@version.rsp", kOutputFatal, writeVersionKeys},
    {"-I -gveltrum.ini -h", kOutputFatal, nullptr},
    {"-I -gveltrum.ini -e", kOutputFatal, nullptr},
    {"-I -uveltrum.ini -e", kOutputFatal, nullptr},
    // An ini file to be written back that its open refuses, settled before any output file.
    {"-o -r -q -u -Inowhere", kIniFatal, linkToNowhere},
};

TEST(VeltrumSetUpFailures, StopWithStatusOneAndLeaveEveryFileAsItWas) {
    for (const SetUpFailure& c : kSetUpFailures) {
        SCOPED_TRACE(c.args);
        const VeltrumDir program;
        writeFiles(program.dir, kEarlierFiles);
        if (c.prepare != nullptr)
            c.prepare(program.dir);
        expectStopped(program.run(c.args), c.fatalLine);
        expectEarlierFilesKept(program.dir);
    }
}

// Lines of NULs that the file system keeps as holes, so that a file of hundreds of MiB takes
// next to no room and the reader, which holds nothing of a line after a NUL, next to no memory.
// False when the file takes its full room: this file system keeps no holes.
bool writeSparseLines(const std::string& path, int lines, off_t lineLength) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 1; i <= lines; ++i)
        pwrite(fd, "\n", 1, i * lineLength - 1);
    struct stat info;
    fstat(fd, &info);
    close(fd);
    return info.st_blocks * 512 < info.st_size / 2;
}

// Every file read has a size limit, line ends included: a response file past it stops the run.
TEST(VeltrumSetUpFailures, AResponseFileLongerThanTheFileLimitStopsTheRun) {
    const VeltrumDir program;
    writeFiles(program.dir, kEarlierFiles);
    constexpr off_t kLine = off_t{16} << 20; // as long as a line may be
    constexpr int kLines = 17;               // 272 MiB, 16 MiB past the limit
    if (!writeSparseLines(program.dir.file("past.rsp"), kLines, kLine))
        GTEST_SKIP() << "the temporary directory's file system keeps no sparse files";
    const RunOutcome outcome = program.run("-o -r -q -u -@past.rsp");
    EXPECT_TRUE(contains(outcome.console,
                         "-- Can't read file ./past.rsp: file longer than 268435456 bytes\n"))
        << outcome.console;
    expectStopped(outcome, kOutputFatal);
    expectEarlierFilesKept(program.dir);
}

// Nobody may write the ini file: root, whom the system lets write it, leaves it alone too.
TEST(VeltrumSetUpFailures, AnIniFileNobodyMayWriteStopsRootToo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may write a file without write permissions";
    const VeltrumDir program;
    writeFiles(program.dir, kEarlierFiles);
    std::filesystem::permissions(program.dir.file("veltrum.ini"),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    expectStopped(program.run("-o -r -q -u -I"), kIniFatal);
    expectEarlierFilesKept(program.dir);
}

// An ini file the user may write but not read would lose its keys to the rewrite. Root reads
// every file, so root runs the program as nobody.
TEST(VeltrumSetUpFailures, AnIniFileTheUserCannotReadStopsTheRun) {
    VeltrumDir program;
    writeFiles(program.dir, kEarlierFiles);
    if (geteuid() == 0) {
        const std::string unable = program.runAsNobody();
        if (!unable.empty())
            GTEST_SKIP() << unable;
    }
    const std::string ini = program.dir.file("veltrum.ini");
    std::filesystem::permissions(ini, std::filesystem::perms::owner_write);
    const RunOutcome outcome = program.run("-o -r -q -u -I");
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_write);
    EXPECT_TRUE(contains(outcome.console, "-- Can't open file ./veltrum.ini to read: \n"))
        << outcome.console;
    expectStopped(outcome, kIniFatal);
    expectEarlierFilesKept(program.dir);
}

} // namespace
