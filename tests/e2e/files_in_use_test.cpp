// Files whose open refuses them only when it is tried: a running program's file, one more file
// than the descriptor limit allows, a read-only file for an ordinary user. A run stopped by one
// changes no other file, and a running program's file named by any key, the signal file's and
// the ini file's to write back among them, is never emptied, removed or replaced.
#include "descriptor_limit.h"
#include "running_program.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kOutputFatal[] = "FATAL FAIL: can't open output file for writing\n";

// A copy of a small program, running in the test's directory until the test ends.
class RunningCopy : public RunningProgram {
public:
    static constexpr char kName[] = "sleeper.bin";

    explicit RunningCopy(const TempDir& dir) : RunningProgram(copied(dir)) {}

private:
    static std::string copied(const TempDir& dir) {
        std::filesystem::copy_file(kWaitingProgram, dir.file(kName));
        return dir.file(kName);
    }
};

// What a file was: its text, size and inode, or absent.
struct FileState {
    bool exists;
    std::string text;
    off_t size;
    ino_t inode;

    bool operator==(const FileState& other) const {
        return exists == other.exists && text == other.text && size == other.size &&
               inode == other.inode;
    }
};

FileState stateOf(const TempDir& dir, const std::string& name) {
    struct stat info;
    if (lstat(dir.file(name).c_str(), &info) != 0)
        return {false, "", 0, 0};
    return {true, dir.read(name), info.st_size, info.st_ino};
}

std::map<std::string, FileState> statesOf(const TempDir& dir,
                                          const std::vector<std::string>& names) {
    std::map<std::string, FileState> states;
    for (const std::string& name : names)
        states[name] = stateOf(dir, name);
    return states;
}

// Earlier results of every file key, each a file of its own, and a name no file has yet.
const std::vector<std::string> kEarlierFiles = {"a.txt", "b.csv", "c_sum.csv", "d_name.csv",
                                                "e.txt", "f.csv", "g_sum.csv"};
constexpr char kNewFile[] = "new.csv";

struct StopCase {
    const char* name;
    const char* args;
    const char* refused; // the file reported as not opened
    // Sets the host up; empty, or why the case cannot run here.
    std::string (*prepare)(VeltrumDir& program, const RunningCopy& running);
};

std::string runProgram(VeltrumDir&, const RunningCopy& running) {
    return running.whyWritable();
}

std::string limitDescriptors(VeltrumDir& program, const RunningCopy&) {
    if (const char* why = whyDescriptorsCannotRunOut())
        return why;
    if (!std::string(VELTRUM_RUNNER).empty())
        return "the descriptor limit would hold the emulator that runs the "
               "program, " VELTRUM_RUNNER;
    // Standard input, output and error and three files: the fourth file key's open fails.
    program.descriptorLimit = 6;
    return "";
}

std::string makeReadOnly(VeltrumDir& program, const RunningCopy&) {
    if (geteuid() == 0) {
        const std::string unable = program.runAsNobody();
        if (!unable.empty())
            return unable;
    }
    chmod(program.dir.file("e.txt").c_str(), 0444);
    return "";
}

// Each opens several files before the one refused, one of them a file it would make.
const StopCase kStops[] = {
    {"ARunningProgramsFile", "-B -oa.txt -rnew.csv -uc_sum.csv -Osleeper.bin", "./sleeper.bin",
     runProgram},
    {"TheDescriptorLimit",
     "-B -oa.txt -rb.csv -uc_sum.csv -qd_name.csv -Oe.txt -Rf.csv -Ug_sum.csv", "./d_name.csv",
     limitDescriptors},
    {"AReadOnlyFileForAnOrdinaryUser", "-B -oa.txt -rnew.csv -uc_sum.csv -Oe.txt", "./e.txt",
     makeReadOnly},
};

// The case's name in GoogleTest's messages, in place of its bytes.
void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class AStopWhileTheFilesOpen : public testing::TestWithParam<StopCase> {};

TEST_P(AStopWhileTheFilesOpen, ChangesNoneOfThem) {
    const StopCase& c = GetParam();
    VeltrumDir program;
    for (const std::string& name : kEarlierFiles)
        program.dir.write(name, "earlier " + name + "\n");
    const RunningCopy running(program.dir);
    ASSERT_TRUE(running.started());
    if (const std::string why = c.prepare(program, running); !why.empty())
        GTEST_SKIP() << why;
    std::vector<std::string> names = kEarlierFiles;
    names.insert(names.end(), {kNewFile, RunningCopy::kName});
    const auto before = statesOf(program.dir, names);
    const RunOutcome outcome = program.run(c.args);
    EXPECT_NE(findInOrder(outcome.console,
                          {std::string("-- Can't open file ") + c.refused + " to write: \n",
                           "Command line options: ", kOutputFatal}),
              std::string::npos)
        << outcome.console;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto after = statesOf(program.dir, names);
    for (const std::string& name : names)
        EXPECT_TRUE(after.at(name) == before.at(name)) << name << " was changed";
}

INSTANTIATE_TEST_SUITE_P(FilesInUse, AStopWhileTheFilesOpen, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// A running program's file by each name that leads to it.
struct NameCase {
    const char* how;
    std::string (*name)(const RunningCopy& running, const TempDir& dir);
};

const NameCase kRunningNames[] = {
    {"by its name", [](const RunningCopy&, const TempDir&) { return std::string("sleeper.bin"); }},
    {"through a symbolic link",
     [](const RunningCopy& running, const TempDir& dir) {
         std::filesystem::create_symlink(running.path, dir.file("sleeper.lnk"));
         return std::string("sleeper.lnk");
     }},
    {"through a hard link",
     [](const RunningCopy& running, const TempDir& dir) {
         std::filesystem::create_hard_link(running.path, dir.file("sleeper.hard"));
         return std::string("sleeper.hard");
     }},
    {"through /proc/<pid>/exe",
     [](const RunningCopy& running, const TempDir&) { return running.exeLink(); }},
};

// A key that writes the file it names, with the line that stops a run it cannot write.
struct WritingKey {
    const char* name;
    const char* args; // the file's name follows
    const char* fatal;
};

// -f=NOTHING: a run that got past its files would measure nothing.
const WritingKey kWritingKeys[] = {
    {"TheSignalFile", "-e -g", kOutputFatal},
    {"TheIniFileToWriteBack", "-B -f=NOTHING -I", "FATAL FAIL: can't open ini-file for writing\n"},
};

void PrintTo(const WritingKey& key, std::ostream* out) {
    *out << key.name;
}

class ARunningProgramIsNever : public testing::TestWithParam<WritingKey> {};

TEST_P(ARunningProgramIsNever, WrittenAs) {
    const WritingKey& key = GetParam();
    for (const NameCase& c : kRunningNames) {
        SCOPED_TRACE(c.how);
        const VeltrumDir program;
        const RunningCopy running(program.dir);
        ASSERT_TRUE(running.started());
        if (const std::string why = running.whyWritable(); !why.empty())
            GTEST_SKIP() << why;
        const std::string name = c.name(running, program.dir);
        const FileState before = stateOf(program.dir, RunningCopy::kName);
        const RunOutcome outcome = program.run(key.args + name);
        EXPECT_NE(findInOrder(outcome.console,
                              {name + " to write: \n", "Command line options: ", key.fatal}),
                  std::string::npos)
            << outcome.console;
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_TRUE(stateOf(program.dir, RunningCopy::kName) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(FilesInUse, ARunningProgramIsNever, testing::ValuesIn(kWritingKeys),
                         [](const testing::TestParamInfo<WritingKey>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
