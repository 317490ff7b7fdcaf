// Which file a name stands for: every spelling of one file is one id, a name that leads to no
// file yet is known by where a write would create the file, and the console's own file is
// known whatever name leads to it.
#include "kqfileid.h"

#include "redirect.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Names in the test's directory; one that begins with '/' is taken as it is.
std::string nameIn(const TempDir& dir, const std::string& name) {
    return name.front() == '/' ? name : dir.file(name);
}

bool sameFile(const kqString& a, const kqString& b) {
    const kqFileId first(a);
    const kqFileId second(b);
    return !(first < second) && !(second < first);
}

// file.txt and other.txt exist, and so does the directory sub.
void makeFiles(const TempDir& dir) {
    dir.write("file.txt", "a file\n");
    dir.write("other.txt", "another file\n");
    fs::create_directory(dir.file("sub"));
}

TEST(KqFileId, EverySpellingOfOneFileIsOneFile) {
    const struct {
        const char* what;
        void (*prepare)(const TempDir& dir); // after makeFiles; null for nothing more
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"a hard link",
         [](const TempDir& dir) { fs::create_hard_link(dir.file("file.txt"), dir.file("hard")); },
         "file.txt", "hard", true},
        {"a symbolic link",
         [](const TempDir& dir) { fs::create_symlink("file.txt", dir.file("soft")); }, "file.txt",
         "soft", true},
        {"./ and ../ in the path", nullptr, "file.txt", "sub/.././file.txt", true},
        {"two files", nullptr, "file.txt", "other.txt", false},
        {"a link that leads to no file yet, and the file it would create",
         [](const TempDir& dir) { fs::create_symlink("later.txt", dir.file("dangling")); },
         "later.txt", "dangling", true},
        {"a chain of such links, followed to its end",
         [](const TempDir& dir) {
             fs::create_symlink("second", dir.file("first"));
             fs::create_symlink("sub/last.txt", dir.file("second"));
         },
         "first", "sub/last.txt", true},
        {"a link into a directory not made yet",
         [](const TempDir& dir) { fs::create_symlink("none/x.txt", dir.file("into")); }, "into",
         "none/x.txt", true},
        {". and .. in the path of a file not made yet", nullptr, "sub/./../new.txt", "new.txt",
         true},
        {"the same spelling through a directory not made yet", nullptr, "none/../new.txt",
         "new.txt", true},
        {"a file not made yet and one that exists", nullptr, "new.txt", "file.txt", false},
        {"two files not made yet", nullptr, "new.txt", "sub/new.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        makeFiles(dir);
        if (c.prepare != nullptr)
            c.prepare(dir);
        EXPECT_EQ(sameFile(nameIn(dir, c.a).c_str(), nameIn(dir, c.b).c_str()), c.same);
        EXPECT_FALSE(fs::exists(dir.file("new.txt"))) << "knowing a file creates nothing";
    }
}

// What two writers write over each other is lost only in a plain file.
TEST(KqFileId, OnlyAPlainFileOrOneNotMadeYetIsAPlainFile) {
    const struct {
        const char* what;
        const char* name;
        bool plain;
    } cases[] = {
        {"a plain file", "file.txt", true},
        {"a file not made yet", "new.txt", true},
        {"a link that leads to no file yet", "dangling", true},
        {"a device", "/dev/null", false},
        {"a pipe", "pipe", false},
        {"a directory", "sub", false},
    };
    const TempDir dir;
    makeFiles(dir);
    fs::create_symlink("later.txt", dir.file("dangling"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kqFileId(nameIn(dir, c.name).c_str()).isPlainFile(), c.plain);
    }
}

// Where the shell pointed standard output (and standard error at errors.log) before the start.
enum class Console { kFile, kDevice, kPipe };

// A descriptor open on where the case points standard output: an empty file, a device or the
// writing end of a pipe (whose reading end goes to spare).
int consoleTarget(const TempDir& dir, Console out, int& spare) {
    if (out != Console::kPipe) {
        const std::string path = out == Console::kFile ? dir.file("console.log") : "/dev/null";
        return open(path.c_str(), O_WRONLY | O_APPEND);
    }
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0)
        return -1;
    spare = ends[0];
    return ends[1];
}

// The console's descriptor for a name, taken while standard output points where the case says
// and standard error at errors.log; the test's own output is back in place when the checks
// report.
int consoleDescriptorWhile(const TempDir& dir, Console out, const std::string& name) {
    int spare = -1;
    const int target = consoleTarget(dir, out, spare);
    int found = -2; // no target opened
    if (target >= 0) {
        const RedirectGuard errors(STDERR_FILENO, dir.file("errors.log"), O_WRONLY | O_APPEND);
        const RedirectGuard output(STDOUT_FILENO, target);
        found = kqConsoleDescriptor(name.c_str());
    }
    close(target);
    close(spare);
    return found;
}

TEST(KqFileId, TheConsolesFileIsKnownByAnyNameThatLeadsToIt) {
    const struct {
        const char* what;
        Console out;
        const char* name;
        int descriptor;
    } cases[] = {
        {"/dev/stdout", Console::kFile, "/dev/stdout", STDOUT_FILENO},
        {"/proc/self/fd/1", Console::kFile, "/proc/self/fd/1", STDOUT_FILENO},
        {"the path the shell redirected to", Console::kFile, "console.log", STDOUT_FILENO},
        {"a hard link to it", Console::kFile, "hard.log", STDOUT_FILENO},
        {"/dev/stderr", Console::kFile, "/dev/stderr", STDERR_FILENO},
        {"another file", Console::kFile, "file.txt", -1},
        {"a file not made yet", Console::kFile, "new.txt", -1},
        {"standard output on a device", Console::kDevice, "/dev/stdout", -1},
        {"standard output into a pipe", Console::kPipe, "/dev/stdout", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        makeFiles(dir);
        dir.write("console.log", "");
        fs::create_hard_link(dir.file("console.log"), dir.file("hard.log"));
        EXPECT_EQ(consoleDescriptorWhile(dir, c.out, nameIn(dir, c.name)), c.descriptor);
    }
}

TEST(KqFileId, AFileIsOpenOnTheDescriptorsOpenedOnIt) {
    const TempDir dir;
    makeFiles(dir);
    const int fd = open(dir.file("file.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(kqFileId(dir.file("file.txt").c_str()).isOpenOn(fd));
    EXPECT_FALSE(kqFileId(dir.file("other.txt").c_str()).isOpenOn(fd));
    EXPECT_FALSE(kqFileId(dir.file("new.txt").c_str()).isOpenOn(fd)) << "a file not made yet";
    close(fd);
    EXPECT_FALSE(kqFileId(dir.file("file.txt").c_str()).isOpenOn(fd)) << "a closed descriptor";
}

// A name that leads, at any step of its lookup, through a process's descriptor entry reaches a
// file some process holds open; the entry's own target tells nothing of that.
TEST(KqFileId, ANameThroughADescriptorIsKnownAtAnyStepOfItsLookup) {
    const TempDir dir;
    makeFiles(dir);
    const int held = open(dir.dir().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    const std::string heldDir = "/proc/self/fd/" + std::to_string(held);
    const std::string process = "/proc/" + std::to_string(getpid());
    fs::create_symlink("/dev/stdout", dir.file("out.end"));
    fs::create_symlink("out.end", dir.file("chain.end"));
    fs::create_symlink(heldDir, dir.file("held"));
    fs::create_symlink("file.txt", dir.file("soft"));
    fs::create_symlink("loop", dir.file("loop"));
    const struct {
        const char* what;
        std::string name;
        bool through;
    } cases[] = {
        {"/dev/stdout", "/dev/stdout", true},
        {"/dev/fd/0", "/dev/fd/0", true},
        {"/proc/self/fd/0", "/proc/self/fd/0", true},
        {"/proc/thread-self/fd/0", "/proc/thread-self/fd/0", true},
        {"the process's number", process + "/fd/0", true},
        {"the thread's number", process + "/task/" + std::to_string(getpid()) + "/fd/0", true},
        {"./ and ../ on the way", "/dev/./fd/../fd/0", true},
        {"a link to /dev/stdout", "out.end", true},
        {"a chain of links to it", "chain.end", true},
        {"a file in a directory held open", heldDir + "/file.txt", true},
        {"a link to that directory, then the file", "held/file.txt", true},
        {"a plain file", "file.txt", false},
        {"a link to a plain file", "soft", false},
        {"a device", "/dev/null", false},
        {"the process's directory", "/proc/self/cwd", false},
        {"the descriptors' folder itself", "/proc/self/fd", false},
        {"the descriptors' details", "/proc/self/fdinfo/0", false},
        {"a name that leads nowhere", "none/x.end", false},
        {"a loop of links", "loop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kqReachesThroughDescriptor(nameIn(dir, c.name).c_str()), c.through);
    }
    close(held);
}

} // namespace
