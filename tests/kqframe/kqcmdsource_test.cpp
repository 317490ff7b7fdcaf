// Where the keys come from (arguments, the .cfg file here or beside the program, nothing), the
// response-file splice, the echo, and the fatal stops that leave every file as it was.
#include "capture.h"
#include "console.h"
#include "fake_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The current directory for one test.
class CurrentDir {
public:
    explicit CurrentDir(const std::string& dir) : saved(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDir() { std::filesystem::current_path(saved); }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    std::filesystem::path saved;
};

class CommandSources : public ::testing::Test {
protected:
    TempDir dir;
    SessionDirsGuard dirs{"", "", "kq"};
    ConsoleGuard console{OUT_ERR};
    FakeSession fake;
    bool parsed = false;

    CommandSources() : savedLine(pCmdLine) {
        std::filesystem::create_directory(dir.file("bin"));
        pCmdLine = nullptr;
    }
    ~CommandSources() override {
        g_istrm.deleteIniFile();
        pCmdLine = savedLine;
    }

    // The console text of a parse of the program with these words.
    std::string parse(const std::string& program, const std::vector<std::string>& words) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        return captureStdout([&] {
            parsed = fake.session.parseCommandLine(static_cast<int>(argv.size()), argv.data());
        });
    }
    std::string program() const { return dir.file("bin/kq"); }

private:
    kqString* savedLine;
};

TEST_F(CommandSources, KeysComeFromExactlyOneSource) {
    const struct {
        const char* name;
        const char* cfgHere;
        const char* cfgBeside;
        const char* registered;
        std::vector<std::string> words;
        std::string echo;
    } cases[] = {
        {"arguments",
         "-B",
         "-B",
         "-B",
         {"-B", "-ctwo"},
         "Command line options: \n-B: batch mode\n-ctwo: ignored: incorrect number of "
         "milliseconds\n"},
        {"the .cfg file here",
         "-B",
         "-s-",
         "-s-",
         {},
         "Command line options: read from kq.cfg file\n-B: batch mode\n"},
        {"the .cfg file beside the program", nullptr, "-B", "-s-", {}, "BESIDE"},
        {"an empty .cfg file",
         "",
         nullptr,
         "-B",
         {},
         "Command line options: read from kq.cfg file\n"},
        {"a registered line",
         nullptr,
         nullptr,
         "-B",
         {},
         "Command line options: set by _FORCE_CMDLINE preprocessor definition\n-B: batch mode\n"},
        {"no source", nullptr, nullptr, nullptr, {}, ""},
    };
    const CurrentDir here(dir.dir());
    kqString registered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("kq.cfg"));
        std::filesystem::remove(dir.file("bin/kq.cfg"));
        registered = c.registered != nullptr ? c.registered : "";
        pCmdLine = c.registered != nullptr ? &registered : nullptr;
        if (c.cfgHere != nullptr)
            dir.write("kq.cfg", std::string(c.cfgHere) + "\n");
        if (c.cfgBeside != nullptr)
            dir.write("bin/kq.cfg", std::string(c.cfgBeside) + "\n");
        const std::string echo = c.echo == "BESIDE"
                                     ? "Command line options: read from " + dir.file("bin/kq.cfg") +
                                           " file\n-B: batch mode\n"
                                     : c.echo;
        EXPECT_EQ(parse(program(), c.words), echo);
        EXPECT_TRUE(parsed);
    }
}

TEST_F(CommandSources, ResponseFilesAreSplicedOnceAndNeverNested) {
    dir.write("empty.rsp", "");
    dir.write("keys.rsp", "-s- \"-nmy title\"\n-@" + dir.file("empty.rsp") + "\n");
    const std::string shown =
        parse(program(), {"-@" + dir.file("empty.rsp"), "-B", "-@" + dir.file("keys.rsp")});
    EXPECT_EQ(shown, "Command line options: \n-B: batch mode\n-s-: don't sort functions\n"
                     "-nmy title: name ini-file and output files as my title.<proper-ext>\n-@" +
                         dir.file("empty.rsp") +
                         ": ignored: response file inside a response file\n")
        << "a title inside a response file is echoed but not used";
    EXPECT_TRUE(parsed);
    EXPECT_EQ(std::string(kqSession::m_defName.data), "kq");
}

TEST_F(CommandSources, AFatalStopChangesNoFile) {
    dir.write("old.txt", "an earlier listing\n");
    dir.write("old.ini", "; kept\n[Veltrum]\nNumLoops=3\n");
    const struct {
        const char* name;
        std::vector<std::string> words;
        const char* fatal;
    } cases[] = {
        {"a missing response file",
         {"-o" + dir.file("old.txt"), "-@" + dir.file("none.rsp")},
         "FATAL FAIL: can't open output file for writing\n"},
        {"an output file in a missing directory",
         {"-o" + dir.file("old.txt"), "-r" + dir.file("none/x.csv")},
         "FATAL FAIL: can't open output file for writing\n"},
        {"a response file that fails to read",
         {"-o" + dir.file("old.txt"), "-@/dev/zero"},
         "FATAL FAIL: can't open output file for writing\n"},
        {"an ini file in a missing directory",
         {"-o" + dir.file("old.txt"), "-I" + dir.file("none/x.ini")},
         "FATAL FAIL: can't open ini-file for writing\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = parse(program(), c.words);
        EXPECT_FALSE(parsed);
        EXPECT_NE(shown.find("Command line options: \n-o"), std::string::npos) << shown;
        EXPECT_EQ(shown.substr(shown.size() - std::string(c.fatal).size()), c.fatal) << shown;
        EXPECT_EQ(dir.read("old.txt"), "an earlier listing\n");
    }
}

// As a response file that fails to read: its keys are not taken and the run stops.
TEST_F(CommandSources, ACfgFileThatFailsToReadStopsTheRun) {
    const CurrentDir here(dir.dir());
    std::filesystem::create_symlink("/dev/zero", dir.file("kq.cfg"));
    EXPECT_EQ(parse(program(), {}), "-- Can't read file kq.cfg: line longer than 16777216 bytes\n"
                                    "Command line options: read from kq.cfg file\n"
                                    "FATAL FAIL: can't open output file for writing\n");
    EXPECT_FALSE(parsed);
}

TEST_F(CommandSources, AnExitKeyLeavesTheIniFileUnwritten) {
    const std::string ini = "; kept\n[Veltrum]\nNumLoops=3\n";
    dir.write("old.ini", ini);
    dir.write("help.rsp", "-h\n");
    for (const std::string& exitKey : {std::string("-h"), "-@" + dir.file("help.rsp")}) {
        SCOPED_TRACE(exitKey);
        parse(program(), {"-I" + dir.file("old.ini"), exitKey});
        EXPECT_TRUE(parsed);
        g_istrm.deleteIniFile();
        EXPECT_EQ(dir.read("old.ini"), ini);
    }
}

TEST_F(CommandSources, OutputFilesBeginWithTheEcho) {
    parse(program(), {"-o" + dir.file("run.txt"), "-B"});
    EXPECT_TRUE(parsed);
    g_ostrm.flush();
    EXPECT_EQ(dir.read("run.txt"), "Command line options: \n-o" + dir.file("run.txt") +
                                       ": write console output to " + dir.file("run.txt") +
                                       "\n-B: batch mode\n");
}

} // namespace
