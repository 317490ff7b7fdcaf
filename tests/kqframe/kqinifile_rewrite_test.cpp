// What the rewrite of an ini file keeps: what its name stands for (a link, a file of several
// names, a FIFO, a device), its owner and permissions, and every file the user may not write
// or could not read.
#include "kqinifile.h"
#include "kqreplacefile.h"

#include "capture.h"
#include "child_process.h"
#include "console.h"
#include "descriptor_limit.h"
#include "emulated_reservation.h"
#include "redirect.h"
#include "running_program.h"
#include "small_file_system.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kOldText = "[s]\nk=1\n";
const char* const kNewText = "\n[s]\nk=1\nj=2\n"; // kOldText rewritten after adding j=2
// Longer than a file system's block: reserving room for a longer text reads the old blocks.
const std::string kTwoBlockText = "[s]\nk=" + std::string(5000, '1') + "\n";

// Every name under the directory, links not followed.
std::set<std::string> tree(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.dir()))
        names.insert(entry.path().lexically_relative(dir.dir()).string());
    return names;
}

struct stat statOf(const std::string& path) {
    struct stat info = {};
    lstat(path.c_str(), &info);
    return info;
}

// Opens the file in update mode, adds j=2 to section s and closes it, which rewrites it; gives
// what the console showed, followed by the result of open.
std::string addItem(const std::string& path) {
    return captureStdout([&] {
        kqIniFile ini;
        const bool opened = ini.open(path.c_str(), true);
        ini.write("s", "j", "2", "");
        ini.close();
        std::printf("%d\n", opened);
    });
}

void addItemAsUser(const std::string& path) {
    std::fputs(addItem(path).c_str(), stdout);
}

// Reads until every writer has closed its end.
std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

bool isRoot() {
    return geteuid() == 0;
}

// Root may write every file and directory. Cases about what a user may not do run in a child
// process as an ordinary user: nobody when the tests run as root, else the tests' own user.
constexpr uid_t kNobody = 65534;
constexpr int kCannotActAsUser = 77; // the exit status of a child that could not become nobody

// The file or directory becomes the ordinary user's (it is already when not running as root).
void giveToUser(const std::string& path) {
    if (isRoot()) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
}

struct ChildRun {
    int status;
    std::string console;
};

// The work runs in a child process, whose console the result holds.
ChildRun runInChild(const std::function<void()>& work) {
    int channel[2];
    if (pipe(channel) != 0)
        return {-1, "no pipe"};
    std::fflush(stdout);
    const ChildProcess child;
    if (child.inChild()) {
        dup2(channel[1], fileno(stdout));
        work();
        std::fflush(stdout);
        _exit(0);
    }
    close(channel[1]);
    EXPECT_TRUE(child.started());
    const std::string console = readAll(channel[0]);
    close(channel[0]);
    return {child.wait(), console};
}

ChildRun runAsUser(const std::function<void()>& work) {
    return runInChild([&] {
        const bool actsAsUser = !isRoot() || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 &&
                                              setuid(kNobody) == 0);
        if (!actsAsUser)
            _exit(kCannotActAsUser);
        work();
    });
}

#define SKIP_UNLESS_ACTED_AS_USER(run)                                                             \
    do {                                                                                           \
        if (WIFEXITED((run).status) && WEXITSTATUS((run).status) == kCannotActAsUser)              \
            GTEST_SKIP() << "this host does not let root act as nobody (uid 65534)";               \
    } while (false)

class KqIniFileRewrite : public testing::Test {
protected:
    TempDir dir;
    ConsoleGuard console{OUT_ERR};
};

// Each case makes the name to open; the rewrite must leave that name as it was (the same
// inode: a link stays a link, a file of two names stays one file) and its new text must show
// at the name given.
TEST_F(KqIniFileRewrite, LinksStayAndTheFileTheyNameIsRewritten) {
    const struct {
        const char* what;
        std::function<void(const TempDir&)> make;
        const char* opened;
        const char* shown;
        const char* text;
    } cases[] = {
        {"a symbolic link",
         [](const TempDir& d) {
             d.write("sub/t.ini", kOldText);
             std::filesystem::create_symlink("sub/t.ini", d.file("link.ini"));
         },
         "link.ini", "sub/t.ini", kNewText},
        {"a link to a link in another directory",
         [](const TempDir& d) {
             d.write("sub/t.ini", kOldText);
             std::filesystem::create_symlink("t.ini", d.file("sub/inner"));
             std::filesystem::create_symlink("sub/inner", d.file("link.ini"));
         },
         "link.ini", "sub/t.ini", kNewText},
        {"a link to a file not made yet",
         [](const TempDir& d) {
             std::filesystem::create_symlink("sub/new.ini", d.file("link.ini"));
         },
         "link.ini", "sub/new.ini", "\n[s]\nj=2\n"},
        {"a file of two names",
         [](const TempDir& d) {
             d.write("t.ini", kOldText);
             std::filesystem::create_hard_link(d.file("t.ini"), d.file("other.ini"));
         },
         "t.ini", "other.ini", kNewText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        std::filesystem::create_directory(place.file("sub"));
        c.make(place);
        const std::string opened = place.file(c.opened);
        const struct stat before = statOf(opened);
        std::set<std::string> names = tree(place);
        names.insert(c.shown);

        EXPECT_EQ(addItem(opened), "1\n");
        EXPECT_EQ(place.read(c.shown), c.text);
        const struct stat after = statOf(opened);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(tree(place), names);
    }
}

TEST_F(KqIniFileRewrite, AFifoIsWrittenInPlace) {
    const std::string path = dir.file("fifo.ini");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    kqIniFile ini;
    // Opening either end of a FIFO waits for the other: the old text comes from a thread.
    std::thread writer([&] { std::ofstream(path) << kOldText; });
    const bool opened = ini.open(path.c_str(), true);
    writer.join();
    ASSERT_TRUE(opened);
    ini.write("s", "j", "2", "");
    // A reader that is there already, so that the rewrite does not wait for one; it sees the
    // end of the text when the rewrite closes its end, and nothing at all if the FIFO was
    // replaced.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(captureStdout([&] { ini.close(); }), "");
    const std::string text = readAll(reader);
    close(reader);
    EXPECT_EQ(text, kNewText);
    EXPECT_TRUE(S_ISFIFO(statOf(path).st_mode));
}

TEST_F(KqIniFileRewrite, ADeviceIsWrittenInPlace) {
    const std::string path = dir.file("null.ini");
    const dev_t nullDevice = makedev(1, 3); // what /dev/null is on Linux
    if (mknod(path.c_str(), S_IFCHR | 0666, nullDevice) != 0)
        GTEST_SKIP() << "making a device node needs root";
    const int probe = open(path.c_str(), O_WRONLY);
    if (probe < 0)
        GTEST_SKIP() << "the temporary directory's file system opens no device nodes";
    close(probe);
    const struct stat before = statOf(path);
    EXPECT_EQ(addItem(path), "1\n");
    const struct stat after = statOf(path);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, nullDevice);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(KqIniFileRewrite, TheReplacementKeepsOwnerAndMode) {
    if (!isRoot())
        GTEST_SKIP() << "giving a file to another user needs root";
    const std::string path = dir.file("t.ini");
    dir.write("t.ini", kOldText);
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(addItem(path), "1\n");
    EXPECT_EQ(dir.read("t.ini"), kNewText);
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNobody);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(tree(dir), std::set<std::string>{"t.ini"});
}

// The file the console was redirected to, however it is named, keeps the console's text and
// takes the new text after it, through the console's own descriptor.
TEST_F(KqIniFileRewrite, TheConsolesOwnFileTakesTheNewTextAfterTheConsoles) {
    for (const std::string name : {"", "/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name.empty() ? "the file's own path" : name);
        TempDir place;
        place.write("history.log", "1\n2\n");
        const std::string log = place.file("history.log");
        const struct stat before = statOf(log);
        bool opened = false;
        {
            const RedirectGuard console(STDOUT_FILENO, log, O_WRONLY | O_APPEND);
            std::printf("console\n");
            kqIniFile ini;
            opened = ini.open((name.empty() ? log : name).c_str(), true);
            ini.write("s", "j", "2", "");
            ini.close();
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(place.read("history.log"), "1\n2\nconsole\n\n[s]\nj=2\n");
        EXPECT_EQ(statOf(log).st_ino, before.st_ino);
        EXPECT_EQ(tree(place), std::set<std::string>{"history.log"});
    }
}

// The temporary file takes a name beside the file's, which must fit where the file's own name
// only just fits.
TEST_F(KqIniFileRewrite, AFileOfTheLongestNameIsReplaced) {
    const std::string name = std::string(NAME_MAX - 4, 'n') + ".ini";
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "a file that is there" : "a file made by the open");
        TempDir place;
        if (existing)
            place.write(name, kOldText);
        EXPECT_EQ(addItem(place.file(name)), "1\n");
        EXPECT_EQ(place.read(name), existing ? kNewText : "\n[s]\nj=2\n");
        EXPECT_EQ(tree(place), std::set<std::string>{name});
    }
}

TEST(KqTempTemplate, TheTemporaryNameFitsInTheDirectory) {
    const std::string longest(NAME_MAX, 'n');
    const struct {
        std::string target;
        std::string expected;
    } cases[] = {
        {"t.ini", "t.ini.XXXXXX"},
        {"/dir/t.ini", "/dir/t.ini.XXXXXX"},
        {"/dir/" + longest, "/dir/" + longest.substr(0, NAME_MAX - 7) + ".XXXXXX"},
        {longest, longest.substr(0, NAME_MAX - 7) + ".XXXXXX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(kqTempTemplateBeside(c.target.c_str()).data), c.expected) << c.target;
}

// Such a file is reported at open, which then fails, and is never written. The work runs as
// the ordinary user, or in this process as the tests' own user (root in CI).
void expectLeftAlone(const TempDir& dir, mode_t mode, bool asUser) {
    const std::string path = dir.file("t.ini");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const struct stat before = statOf(path);
    const ChildRun run =
        asUser ? runAsUser([&] { addItemAsUser(path); }) : ChildRun{0, addItem(path)};
    SKIP_UNLESS_ACTED_AS_USER(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "-- Can't open file " + path + " to write: \n0\n");
    EXPECT_EQ(dir.read("t.ini"), kOldText);
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(tree(dir), std::set<std::string>{"t.ini"});
}

TEST_F(KqIniFileRewrite, AFileNobodyMayWriteIsLeftAloneEvenByRoot) {
    dir.write("t.ini", kOldText);
    expectLeftAlone(dir, 0444, false);
}

// In a directory of the user's own, where a replacement could take the file's name.
TEST_F(KqIniFileRewrite, AnotherUsersFileIsLeftAlone) {
    if (!isRoot())
        GTEST_SKIP() << "making a file of another user needs root";
    dir.write("t.ini", kOldText);
    giveToUser(dir.dir());
    expectLeftAlone(dir, 0644, true);
}

TEST_F(KqIniFileRewrite, AFileInADirectoryTheUserMayNotWriteIsWrittenInPlace) {
    const std::string path = dir.file("t.ini");
    dir.write("t.ini", kOldText);
    giveToUser(dir.dir());
    giveToUser(path);
    ASSERT_EQ(chmod(dir.dir().c_str(), 0555), 0);
    const struct stat before = statOf(path);
    const ChildRun run = runAsUser([&] { addItemAsUser(path); });
    chmod(dir.dir().c_str(), 0755); // so that the directory can be removed
    SKIP_UNLESS_ACTED_AS_USER(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "1\n");
    EXPECT_EQ(dir.read("t.ini"), kNewText);
    EXPECT_EQ(statOf(path).st_ino, before.st_ino);
}

// Opens the file in update mode, gives the item j of section s the value and closes it, which
// rewrites it after whatever beforeRewrite does; prints the result of open after the console's
// text.
void setItem(const std::string& path, const std::string& value,
             const std::function<void()>& beforeRewrite) {
    std::signal(SIGXFSZ, SIG_IGN); // as the program sets it at start-up
    kqIniFile ini;
    const bool opened = ini.open(path.c_str(), true);
    ini.write("s", "j", value.c_str(), "");
    beforeRewrite();
    ini.close();
    std::printf("%d\n", opened);
}

// An item of three pages: more than a file system's block.
void addLongItem(const std::string& path, const std::function<void()>& beforeRewrite) {
    setItem(path, std::string(8192, 'v'), beforeRewrite);
}

constexpr rlim_t kFileSizeLimit = 4096; // below the new text of three pages

void addItemBeyondALimit(const std::string& path) {
    addLongItem(path, [] {
        const rlimit fileSize = {kFileSizeLimit, kFileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
    });
}

void addItemOnAFullDisk(const std::string& path) {
    addLongItem(path, [] {});
}

constexpr int kNoEmulatedReservation = 78; // the exit status of a child that could not have it

// In a child: from here on the C library reserves file space itself, by reading and writing.
void emulateReservationOrExit() {
    const std::string refused = emulateFileSpaceReservation();
    if (!refused.empty()) {
        std::fputs(refused.c_str(), stdout);
        std::fflush(stdout);
        _exit(kNoEmulatedReservation);
    }
}

#define SKIP_UNLESS_EMULATED(run)                                                                  \
    do {                                                                                           \
        if (WIFEXITED((run).status) && WEXITSTATUS((run).status) == kNoEmulatedReservation)        \
            GTEST_SKIP() << "fallocate cannot be turned off to make the C library reserve room: "  \
                         << (run).console;                                                         \
    } while (false)

void addItemByEmulatedReservation(const std::string& path) {
    emulateReservationOrExit();
    addItemOnAFullDisk(path);
}

// Another process takes the user's right to read the file after it was read.
void addItemToAFileMadeUnreadable(const std::string& path) {
    addLongItem(path, [&] { ASSERT_EQ(chmod(path.c_str(), 0200), 0); });
    chmod(path.c_str(), 0644); // so that the tests' own user can read it back
}

constexpr int kRunningProgramWritable = 79; // the exit status of a child that could write one
constexpr int kProgramNotStarted = 80; // the exit status of a child whose program did not start

#define SKIP_UNLESS_RUNNING_PROGRAMS_ARE_BUSY(run)                                                 \
    do {                                                                                           \
        if (WIFEXITED((run).status) && WEXITSTATUS((run).status) == kRunningProgramWritable)       \
            GTEST_SKIP() << (run).console;                                                         \
    } while (false)

// Others take the user's right to write the file after it was read: its mode, the descriptors
// left to the process, its being a program that runs.
void addItemToAFileMadeReadOnly(const std::string& path) {
    setItem(path, "2", [&] { ASSERT_EQ(chmod(path.c_str(), 0444), 0); });
}

void addItemAtTheDescriptorLimit(const std::string& path) {
    setItem(path, "2", [] {
        const int lowestFree = dup(STDOUT_FILENO);
        ASSERT_GE(lowestFree, 0);
        close(lowestFree);
        const rlimit limit = {static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    });
}

void addItemToAFileThatStartedToRun(const std::string& path) {
    std::optional<RunningProgram> running;
    setItem(path, "2", [&] {
        running.emplace(path);
        if (const testing::AssertionResult started = running->started(); !started) {
            std::fputs(started.message(), stdout);
            std::fflush(stdout);
            _exit(kProgramNotStarted);
        }
        if (const std::string why = running->whyWritable(); !why.empty()) {
            running.reset();
            std::fputs(why.c_str(), stdout);
            std::fflush(stdout);
            _exit(kRunningProgramWritable);
        }
    });
}

void addItemToAFileMadeUnreadableByEmulatedReservation(const std::string& path) {
    emulateReservationOrExit();
    addItemToAFileMadeUnreadable(path);
}

// Writes the text with a hole wherever a whole block of it is zero bytes, as a sparse file.
void writeSparse(const std::string& path, const std::string& text) {
    constexpr size_t kBlock = 4096; // a page: tmpfs's block
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (size_t at = 0; at < text.size(); at += kBlock) {
        const std::string block = text.substr(at, kBlock);
        if (block.find_first_not_of('\0') != std::string::npos) {
            ASSERT_EQ(pwrite(fd, block.data(), block.size(), static_cast<off_t>(at)),
                      static_cast<ssize_t>(block.size()));
        }
    }
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(text.size())), 0);
    close(fd);
}

// Takes every free block of the file system the file is made on.
void fillUp(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}

// "" when the file holds the text, else where it first differs: the texts are too long to show.
std::string differenceFrom(const std::string& text, const std::string& expected) {
    if (text == expected)
        return "";
    size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at])
        ++at;
    return "differs at byte " + std::to_string(at) + "; " + std::to_string(text.size()) +
           " bytes, not " + std::to_string(expected.size());
}

// Every name under the directory that stands for the same file as path.
std::set<std::string> namesOf(const TempDir& dir, const std::string& path) {
    std::set<std::string> names;
    for (const std::string& name : tree(dir))
        if (statOf(dir.file(name)).st_ino == statOf(path).st_ino)
            names.insert(name);
    return names;
}

// The file written over in place keeps its old text whole when the new one finds no room:
// every name of it still reads the old text, it is the same file, nothing else in the directory
// changed, and the console gave the reason, followed by the result of open.
void expectOldTextKept(const TempDir& place, const std::string& oldText,
                       const std::function<void(const std::string&)>& work, int reason) {
    const std::string path = place.file("t.ini");
    const std::set<std::string> names = tree(place);
    const std::set<std::string> fileNames = namesOf(place, path);
    const struct stat before = statOf(path);
    const ChildRun run = runAsUser([&] { work(path); });
    SKIP_UNLESS_ACTED_AS_USER(run);
    SKIP_UNLESS_EMULATED(run);
    SKIP_UNLESS_RUNNING_PROGRAMS_ARE_BUSY(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "-- Can't write file " + path + ": " + std::strerror(reason) + "\n1\n");
    for (const std::string& name : fileNames)
        EXPECT_EQ(differenceFrom(place.read(name), oldText), "") << name;
    EXPECT_EQ(statOf(path).st_ino, before.st_ino);
    EXPECT_EQ(tree(place), names);
}

// A new text beyond the file-size limit is refused before the file is touched, also where it
// is shorter than an old text above the limit: the write would stop at the limit, with the old
// text half written over.
TEST_F(KqIniFileRewrite, AnInPlaceRewriteWithoutRoomKeepsTheOldText) {
    const std::string aboveTheLimit = "[s]\nk=1\t// " + std::string(12000, 'c') + "\n";
    const struct {
        const char* what;
        std::string oldText;
        std::function<void(const TempDir&)> make;
        std::function<void(const TempDir&)> undo;
    } cases[] = {
        {"a file of two names", kOldText,
         [](const TempDir& d) {
             std::filesystem::create_hard_link(d.file("t.ini"), d.file("other.ini"));
         },
         [](const TempDir&) {}},
        {"a file of two names above the limit, whose new text is shorter", aboveTheLimit,
         [](const TempDir& d) {
             std::filesystem::create_hard_link(d.file("t.ini"), d.file("other.ini"));
         },
         [](const TempDir&) {}},
        {"a file in a directory the user may not write", kOldText,
         [](const TempDir& d) { ASSERT_EQ(chmod(d.dir().c_str(), 0555), 0); },
         [](const TempDir& d) { chmod(d.dir().c_str(), 0755); }}, // so that it can be removed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        place.write("t.ini", c.oldText);
        giveToUser(place.dir());
        giveToUser(place.file("t.ini"));
        c.make(place);
        expectOldTextKept(place, c.oldText, addItemBeyondALimit, EFBIG);
        c.undo(place);
    }
}

// The file is one of two names on a small file system that is full. A sparse file needs room
// for the holes the new text fills, even where it is shorter than the old one. Where the C
// library reserves the room by writing zero bytes, the bytes written before the disk was full
// make the file longer.
TEST_F(KqIniFileRewrite, AnInPlaceRewriteOnAFullDiskKeepsTheOldText) {
    const std::string sparse = "[s]\nk=1\t//" + std::string(65536, '\0') + "\n";
    const struct {
        const char* what;
        std::string oldText;
        std::function<void(const std::string&)> work;
    } cases[] = {
        {"a sparse file, whose holes the new text would fill", sparse, addItemOnAFullDisk},
        {"a file whose room the C library reserves", kOldText, addItemByEmulatedReservation},
        {"a file whose old blocks the C library reads to reserve room", kTwoBlockText,
         addItemByEmulatedReservation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        const SmallFileSystem disk(place.dir(), "size=128k");
        if (!disk.failure().empty())
            GTEST_SKIP() << "no small file system to fill: " << disk.failure();
        writeSparse(place.file("t.ini"), c.oldText);
        std::filesystem::create_hard_link(place.file("t.ini"), place.file("other.ini"));
        fillUp(place.file("filler"));
        giveToUser(place.dir());
        giveToUser(place.file("t.ini"));
        expectOldTextKept(place, c.oldText, c.work, ENOSPC);
    }
}

// Where the file system cannot reserve room itself, the C library reads a byte of each block of
// the old text to find the blocks that hold data. A file of two names, written in place, takes
// a text that grows, shrinks or keeps its length, and again after that: a second rewrite reads
// the blocks the first one wrote.
TEST_F(KqIniFileRewrite, AnInPlaceRewriteWhereTheCLibraryReservesRoomTakesEveryLength) {
    const auto textWith = [](const std::string& value) { return "\n[s]\nk=1\nj=" + value + "\n"; };
    const struct {
        const char* what;
        std::string old;
        std::string first;
        std::string second;
    } cases[] = {
        {"a text that grows", "x", std::string(5000, 'a'), std::string(9000, 'b')},
        {"a text that shrinks", std::string(9000, 'a'), std::string(5000, 'b'), "x"},
        {"a text that keeps its length", std::string(5000, 'a'), std::string(5000, 'b'),
         std::string(5000, 'c')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir place;
        place.write("t.ini", textWith(c.old));
        std::filesystem::create_hard_link(place.file("t.ini"), place.file("other.ini"));
        const std::string path = place.file("t.ini");
        const struct stat before = statOf(path);
        for (const std::string& value : {c.first, c.second}) {
            const ChildRun run = runInChild([&] {
                emulateReservationOrExit();
                setItem(path, value, [] {});
            });
            SKIP_UNLESS_EMULATED(run);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.console, "1\n");
            for (const char* name : {"t.ini", "other.ini"})
                EXPECT_EQ(differenceFrom(place.read(name), textWith(value)), "") << name;
            EXPECT_EQ(statOf(path).st_ino, before.st_ino);
        }
    }
}

// The file can be written but no longer read, which the C library's reservation needs: the old
// text stays, and that is the reason given.
TEST_F(KqIniFileRewrite, AnInPlaceRewriteOfAFileMadeUnreadableTellsWhy) {
    dir.write("t.ini", kTwoBlockText);
    std::filesystem::create_hard_link(dir.file("t.ini"), dir.file("other.ini"));
    giveToUser(dir.dir());
    giveToUser(dir.file("t.ini"));
    expectOldTextKept(dir, kTwoBlockText, addItemToAFileMadeUnreadableByEmulatedReservation,
                      EACCES);
}

// A file that became one the user may not write while the run went on is left alone, and the
// report gives the reason the try to open it met; a file nobody may write is refused so even
// for root.
struct RefusalCase {
    const char* name;
    bool program; // the file is a copy of a program, so that it can run
    void (*work)(const std::string& path);
    int reason;
};

const RefusalCase kRefusals[] = {
    {"MadeReadOnlyForEveryone", false, addItemToAFileMadeReadOnly, EACCES},
    {"AtTheDescriptorLimit", false, addItemAtTheDescriptorLimit, EMFILE},
    {"AFileThatStartedToRun", true, addItemToAFileThatStartedToRun, ETXTBSY},
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class ARewriteRefusedAtTheEnd : public KqIniFileRewrite,
                                public testing::WithParamInterface<RefusalCase> {};

TEST_P(ARewriteRefusedAtTheEnd, GivesItsOwnReason) {
    const RefusalCase& c = GetParam();
    if (const char* why = whyDescriptorsCannotRunOut(); why != nullptr && c.reason == EMFILE)
        GTEST_SKIP() << why;
    const std::string path = dir.file("t.ini");
    if (c.program)
        std::filesystem::copy_file(kWaitingProgram, path);
    else
        dir.write("t.ini", kOldText);
    giveToUser(dir.dir());
    giveToUser(path);
    expectOldTextKept(dir, dir.read("t.ini"), c.work, c.reason);
}

INSTANTIATE_TEST_SUITE_P(KqIniFileRewrite, ARewriteRefusedAtTheEnd, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

// Where the file system reserves room itself, nothing needs to read the file.
TEST_F(KqIniFileRewrite, AFileMadeUnreadableIsWrittenWhereTheFileSystemReservesRoom) {
    dir.write("t.ini", kTwoBlockText);
    std::filesystem::create_hard_link(dir.file("t.ini"), dir.file("other.ini"));
    const int probe = open(dir.file("other.ini").c_str(), O_WRONLY);
    ASSERT_GE(probe, 0);
    const bool reserves = fallocate(probe, 0, 0, 1) == 0;
    close(probe);
    if (!reserves)
        GTEST_SKIP() << "the temporary directory's file system reserves no room itself";
    giveToUser(dir.dir());
    giveToUser(dir.file("t.ini"));
    const std::string path = dir.file("t.ini");
    const ChildRun run = runAsUser([&] { addItemToAFileMadeUnreadable(path); });
    SKIP_UNLESS_ACTED_AS_USER(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "1\n");
    const std::string text = "\n" + kTwoBlockText + "j=" + std::string(8192, 'v') + "\n";
    for (const char* name : {"t.ini", "other.ini"})
        EXPECT_EQ(differenceFrom(dir.read(name), text), "") << name;
}

// Lines before the first header are not kept, so the new text is empty: written in place, it
// needs no room at all.
TEST_F(KqIniFileRewrite, AFileOfTwoNamesWithNothingToKeepIsEmptied) {
    dir.write("t.ini", "k=1\n");
    std::filesystem::create_hard_link(dir.file("t.ini"), dir.file("other.ini"));
    const std::string console = captureStdout([&] {
        kqIniFile ini;
        EXPECT_TRUE(ini.open(dir.file("t.ini").c_str(), true));
        ini.close();
    });
    EXPECT_EQ(console, "");
    EXPECT_EQ(dir.read("t.ini"), "");
    EXPECT_EQ(dir.read("other.ini"), "");
}

// A rewrite would keep only the keys the run itself wrote.
TEST_F(KqIniFileRewrite, AFileThatCouldNotBeReadIsNeverWritten) {
    const std::string path = dir.file("t.ini");
    dir.write("t.ini", kOldText);
    giveToUser(dir.dir());
    giveToUser(path);
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    const ChildRun run = runAsUser([&] { addItemAsUser(path); });
    chmod(path.c_str(), 0600); // so that the tests' own user can read it back
    SKIP_UNLESS_ACTED_AS_USER(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "-- Can't open file " + path + " to read: \n0\n");
    EXPECT_EQ(dir.read("t.ini"), kOldText);
    EXPECT_EQ(tree(dir), std::set<std::string>{"t.ini"});
}

} // namespace
