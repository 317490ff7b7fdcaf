// Where the keys come from (arguments, the .cfg file here or beside the program, nothing), the
// response-file splice, the echo, and the fatal stops that leave every file as it was.
#include "capture.h"
#include "console.h"
#include "fake_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The current directory for one test.
class CurrentDir {
public:
    // The earlier directory is saved before the change, and the destructor returns to it, so a
    // failing test still restores it. Copying is deleted so the restore happens once.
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

    // The registered line is saved, and pCmdLine is cleared so that no test sees one unless it
    // sets one itself. The bin directory holds the program path, so a .cfg file placed beside the
    // program goes there.
    CommandSources() : savedLine(pCmdLine) {
        std::filesystem::create_directory(dir.file("bin"));
        pCmdLine = nullptr;
    }
    ~CommandSources() override {
        // The ini file a parse left open is let go, and the registered line is put back.
        g_istrm.deleteIniFile();
        pCmdLine = savedLine;
    }

    // The console text of a parse of the program with these words.
    std::string parse(const std::string& program, const std::vector<std::string>& words) {
        // argv[0] is the program path. The const_casts are needed because parseCommandLine takes
        // char*; the strings are owned by the caller and outlive the call.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        return captureStdout([&] {
            // The parse result goes into parsed, while the console text becomes the return value.
            parsed = fake.session.parseCommandLine(static_cast<int>(argv.size()), argv.data());
        });
    }
    // The program lies in dir/bin, so "the .cfg file beside the program" is bin/kq.cfg.
    std::string program() const { return dir.file("bin/kq"); }

private:
    kqString* savedLine;
};

// Each case offers up to four sources, and the echo shows which one was taken. Arguments win over
// all, the kq.cfg in the current directory comes next, then the one beside the program, then the
// registered line. An empty kq.cfg here still counts as the source, so the registered -B is not
// used.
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
    // The current directory becomes dir, so a relative "kq.cfg" is the file "here".
    const CurrentDir here(dir.dir());
    kqString registered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files from the previous case are removed. std::filesystem::remove returns false
        // without error when a file is absent.
        std::filesystem::remove(dir.file("kq.cfg"));
        std::filesystem::remove(dir.file("bin/kq.cfg"));
        // registered is declared outside the loop because pCmdLine points at it during the parse.
        registered = c.registered != nullptr ? c.registered : "";
        pCmdLine = c.registered != nullptr ? &registered : nullptr;
        if (c.cfgHere != nullptr)
            dir.write("kq.cfg", std::string(c.cfgHere) + "\n");
        if (c.cfgBeside != nullptr)
            dir.write("bin/kq.cfg", std::string(c.cfgBeside) + "\n");
        // The echo for the file beside the program names it by its full path inside the temporary
        // directory, so that text is built here.
        const std::string echo = c.echo == "BESIDE"
                                     ? "Command line options: read from " + dir.file("bin/kq.cfg") +
                                           " file\n-B: batch mode\n"
                                     : c.echo;
        EXPECT_EQ(parse(program(), c.words), echo);
        // Every source, including none at all, gives a successful parse.
        EXPECT_TRUE(parsed);
    }
}

TEST_F(CommandSources, ResponseFilesAreSplicedOnceAndNeverNested) {
    dir.write("empty.rsp", "");
    // keys.rsp holds a quoted title with a blank and a nested -@. The nested key is echoed as
    // ignored, and empty.rsp is read only once.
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
    // Each case pairs an -o on an existing file with a key that fails. The echo is still printed
    // up to the -o, the last line is the fatal message, and old.txt keeps its text, so the -o
    // never truncated it.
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
    // kq.cfg is linked to /dev/zero, so its read fails on the line length. The read error is
    // printed before the echo.
    std::filesystem::create_symlink("/dev/zero", dir.file("kq.cfg"));
    EXPECT_EQ(parse(program(), {}), "-- Can't read file kq.cfg: line longer than 16777216 bytes\n"
                                    "Command line options: read from kq.cfg file\n"
                                    "FATAL FAIL: can't open output file for writing\n");
    EXPECT_FALSE(parsed);
}

// A file that one key writes and another key writes in another way, or reads, is refused by
// the name that is written, however the two keys spell it; the run stops and changes nothing.
TEST_F(CommandSources, OneFileOfTwoUsesIsRefused) {
    dir.write("old.txt", "an earlier listing\n");
    dir.write("old.ini", "; kept\n[Veltrum]\nNumLoops=3\n");
    dir.write("keys.rsp", "-B\n");
    // other.txt is a hard link, a second name for old.txt.
    std::filesystem::create_hard_link(dir.file("old.txt"), dir.file("other.txt"));
    // spelt reaches the directory through a "." step, so spelt + name spells the same path another
    // way.
    const std::string spelt = dir.dir() + "./";
    const struct {
        const char* name;
        std::vector<std::string> words;
        // In the last case the response file is only read while -u writes, so the refusal uses
        // -u's spelling, spelt + "keys.rsp".
        std::string refused;
    } cases[] = {
        {"a listing and the signal file, through a second name",
         {"-o" + dir.file("old.txt"), "-g" + dir.file("other.txt")},
         dir.file("other.txt")},
        {"a signal file not made yet and a table",
         {"-g" + dir.file("new.end"), "-r" + spelt + "new.end"},
         dir.file("new.end")},
        {"the ini file written back and a listing",
         {"-O" + spelt + "old.ini", "-I" + dir.file("old.ini")},
         dir.file("old.ini")},
        {"the ini file read and the signal file",
         {"-g" + spelt + "old.ini", "-i" + dir.file("old.ini")},
         spelt + "old.ini"},
        {"a response file and a table",
         {"-@" + dir.file("keys.rsp"), "-u" + spelt + "keys.rsp"},
         spelt + "keys.rsp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = parse(program(), c.words);
        EXPECT_FALSE(parsed);
        EXPECT_NE(shown.find("-- Can't open file " + c.refused + " to write: \n"),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find("FATAL FAIL: can't open output file for writing\n"), std::string::npos)
            << shown;
        EXPECT_STREQ(fake.session.sglName.data, "") << "no signal file either";
        // The ini file state from -I or -O is dropped before the next case.
        g_istrm.deleteIniFile();
        EXPECT_EQ(dir.read("old.txt"), "an earlier listing\n");
        EXPECT_EQ(dir.read("old.ini"), "; kept\n[Veltrum]\nNumLoops=3\n");
        EXPECT_EQ(dir.read("keys.rsp"), "-B\n");
        // new.end is named by -g yet must not be created.
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.end")));
    }
}

// An exit key opens nothing, yet the signal file is still written and -I names a file to keep:
// every file the keys name is checked as without the exit key, wherever that key stands. The
// names are relative, so the files lie in the program's directory.
TEST_F(CommandSources, AnExitKeyLeavesTheVerdictOnTheFilesAsItIs) {
    dir.write("bin/help.rsp", "-h\n");
    dir.write("bin/version.rsp", "-v\n");
    const struct {
        const char* name;
        std::vector<std::string> words;
        bool accepted;
    } cases[] = {
        {"a listing and the signal file", {"-gS.txt", "-oS.txt"}, false},
        {"a table and the signal file", {"-rZ.csv", "-gZ.csv"}, false},
        {"the ini file written back and the signal file", {"-IW.ini", "-gW.ini"}, false},
        {"the ini file written back and a summary", {"-IW.ini", "-uW.ini"}, false},
        {"streams sharing a file", {"-oS.txt", "-OS.txt", "-qS.txt", "-gdone.end"}, true},
        {"the ini file read and a listing", {"-iW.ini", "-oS.txt"}, true},
    };
    for (const auto& c : cases)
        for (const char* exitKey : {"", "-h", "-?", "-v", "-e", "-@help.rsp", "-@version.rsp"}) {
            SCOPED_TRACE(std::string(c.name) + " " + exitKey);
            dir.write("bin/S.txt", "keep\n");
            dir.write("bin/W.ini", "; kept\n[Veltrum]\nNumLoops=3\n");
            std::vector<std::string> words = c.words;
            // An empty exit key adds no word.
            if (*exitKey != '\0')
                words.emplace_back(exitKey);
            parse(program(), words);
            // Stream keys may share S.txt, and a read-only -i beside an -o on another file is
            // accepted. The other pairs write one file in two ways and are refused.
            EXPECT_EQ(parsed, c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(dir.read("bin/S.txt"), "keep\n");
                EXPECT_EQ(dir.read("bin/W.ini"), "; kept\n[Veltrum]\nNumLoops=3\n");
                EXPECT_FALSE(std::filesystem::exists(dir.file("bin/Z.csv")));
            }
            // What this parse left for the run, which the next parse must not inherit.
            g_istrm.deleteIniFile();
            for (kqFileList* list : FakeSession::outputLists())
                list->releaseOwn();
            fake.session.pendingFiles.erase(fake.session.pendingFiles.head,
                                            fake.session.pendingFiles.sentinel);
            fake.session.sglName = "";
        }
}

// Stream keys naming one file share it in the first key's mode, however they spell it: a second
// handle would write over the first one's text.
TEST_F(CommandSources, StreamKeysNamingOneFileShareIt) {
    std::filesystem::create_directory(dir.file("out"));
    const std::string file = dir.file("out/run.txt");
    const struct {
        const char* name;
        std::string second;
    } cases[] = {
        {"a path through its directory's dot", dir.dir() + "./out/run.txt"},
        {"a path through the parent", dir.dir() + "out/../out/run.txt"},
        {"a second name", dir.file("out/other.txt")},
        {"a symbolic link", dir.file("link.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("out/run.txt", "an earlier run\n");
        std::filesystem::remove(dir.file("out/other.txt"));
        std::filesystem::remove(dir.file("link.txt"));
        std::filesystem::create_hard_link(file, dir.file("out/other.txt"));
        // create_hard_link and create_symlink throw when the new name already exists, which is why
        // both names are removed first.
        std::filesystem::create_symlink(file, dir.file("link.txt"));
        // -O names the file first, so the -o of the second spelling shares its handle. The earlier
        // text is therefore kept, and the echo is appended after it.
        parse(program(), {"-O" + file, "-o" + c.second});
        EXPECT_TRUE(parsed);
        // The stream is flushed before the file is read back.
        g_ostrm.flush();
        EXPECT_EQ(dir.read("out/run.txt"),
                  "an earlier run\nCommand line options: \n-O" + file + ": add console output to " +
                      file + "\n-o" + c.second + ": write console output to " + c.second + "\n");
        // The shared handle is let go so the next case can rewrite run.txt.
        g_ostrm.releaseOwn();
    }
}

// A device keeps nothing that two writers could lose: every key may name it.
TEST_F(CommandSources, ADeviceMayTakeEveryUse) {
    parse(program(), {"-o/dev/null", "-g/dev/null", "-r/dev/null"});
    EXPECT_TRUE(parsed);
    // The signal file name is kept as given, even though other keys name the same device.
    EXPECT_STREQ(fake.session.sglName.data, "/dev/null");
}

// The signal file is checked with the other file keys: one that cannot be written stops the run
// before anything is measured, and is not tried again at its end.
TEST_F(CommandSources, AnUnwritableSignalFileStopsTheRun) {
    const std::string shown = parse(program(), {"-g" + dir.file("none/done.end")});
    EXPECT_FALSE(parsed);
    // The open error is printed before the echo, since the signal file is checked while the keys
    // are read.
    EXPECT_EQ(shown, "-- Can't open file " + dir.file("none/done.end") +
                         " to write: \nCommand line options: \n-g" + dir.file("none/done.end") +
                         ": create file " + dir.file("none/done.end") +
                         " at the end of KQ work\nFATAL FAIL: can't open output file for "
                         "writing\n");
    EXPECT_STREQ(fake.session.sglName.data, "");
}

// The ini file to be written back is opened before any output file; when an output file then
// fails after all (a socket passes the check, but opens for nobody) the ini file is let go
// unwritten, and one its open created is removed.
TEST_F(CommandSources, AnOutputFileFailingAfterTheIniFileLeavesTheIniFileAlone) {
    dir.write("old.ini", "; kept\n[Veltrum]\nNumLoops=3\n");
    const std::string socketPath = dir.file("table.sock");
    // A Unix socket is bound at table.sock, so that a file exists at that path.
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    // address is zero-initialised, and the path is checked shorter than sun_path, so the copied
    // path stays nul-terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // old.ini exists before the parse and new.ini does not. The checks after the loop show neither
    // was changed or left behind.
    for (const char* ini : {"old.ini", "new.ini"}) {
        SCOPED_TRACE(ini);
        const std::string shown = parse(program(), {"-I" + dir.file(ini), "-r" + socketPath});
        EXPECT_FALSE(parsed);
        EXPECT_NE(shown.find("FATAL FAIL: can't open output file for writing\n"), std::string::npos)
            << shown;
        g_istrm.deleteIniFile();
    }
    close(socketFd);
    EXPECT_EQ(dir.read("old.ini"), "; kept\n[Veltrum]\nNumLoops=3\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.ini")));
}

TEST_F(CommandSources, AnExitKeyLeavesTheIniFileUnwritten) {
    const std::string ini = "; kept\n[Veltrum]\nNumLoops=3\n";
    dir.write("old.ini", ini);
    dir.write("help.rsp", "-h\n");
    // The exit key is given either directly or through a response file.
    for (const std::string& exitKey : {std::string("-h"), "-@" + dir.file("help.rsp")}) {
        SCOPED_TRACE(exitKey);
        parse(program(), {"-I" + dir.file("old.ini"), exitKey});
        // The parse succeeds with an exit key, yet letting the ini file go must not write it.
        EXPECT_TRUE(parsed);
        g_istrm.deleteIniFile();
        EXPECT_EQ(dir.read("old.ini"), ini);
    }
}

TEST_F(CommandSources, OutputFilesBeginWithTheEcho) {
    parse(program(), {"-o" + dir.file("run.txt"), "-B"});
    EXPECT_TRUE(parsed);
    // The stream is flushed so the file's text can be read.
    g_ostrm.flush();
    EXPECT_EQ(dir.read("run.txt"), "Command line options: \n-o" + dir.file("run.txt") +
                                       ": write console output to " + dir.file("run.txt") +
                                       "\n-B: batch mode\n");
}

} // namespace
