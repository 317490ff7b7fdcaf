// Where the keys come from (arguments, response files, the .cfg file here or beside the
// program) and the set-up failures that stop a run, which leave every file as it was. None of
// these runs reaches the header.
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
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
    }
}

struct SetUpFailure {
    const char* args;
    const char* fatalLine;
};

// Each names files that already exist before the unopenable one, or after it.
const SetUpFailure kSetUpFailures[] = {
    {"-o -r -q -u -onothere/x.txt", kOutputFatal},
    {"-onothere/x.txt -O -R -U -I", kOutputFatal},
    {"-o -r -u -Inothere/x.ini", "FATAL FAIL: can't open ini-file for writing\n"},
    {"-O -i -@missing.rsp", kOutputFatal},
};

TEST(VeltrumSetUpFailures, StopWithStatusOneAndLeaveEveryFileAsItWas) {
    const Files existing = {
        {"veltrum.txt", "earlier report\n"},        {"veltrum.csv", "earlier,table\n"},
        {"veltrum_name.csv", "earlier,names\n"},    {"veltrum_sum.csv", "earlier,summary\n"},
        {"veltrum.ini", "[Veltrum]\nAccuracy=9\n"},
    };
    for (const SetUpFailure& c : kSetUpFailures) {
        SCOPED_TRACE(c.args);
        const VeltrumDir program;
        writeFiles(program.dir, existing);
        const RunOutcome outcome = program.run(c.args);
        EXPECT_TRUE(contains(outcome.console, c.fatalLine)) << outcome.console;
        EXPECT_EQ(outcome.exitStatus, 1);
        for (const auto& [name, text] : existing)
            EXPECT_EQ(program.dir.read(name), text) << name;
    }
}

} // namespace
