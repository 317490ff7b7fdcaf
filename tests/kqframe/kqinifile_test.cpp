/*
 * Tests kqIniFile by writing INI text into a fresh TempDir, opening it in read mode (false) or
 * update mode (true), and checking the outcome. Checks cover what memory holds (through dump and
 * the lookups), the console reports (through captureStdout), and the file left on disk after close
 * or destruction. Update mode writes nothing until the end and then rewrites the whole file from
 * memory. That rewrite drops comments and text before the first header, normalises line ends to
 * "\n", and starts each section with a blank line.
 */
#include "kqinifile.h"

#include "capture.h"
#include "console.h"
#include "kqstream.h"
#include "temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The named sections as "name{key=value;...}", or "name-" for a section that does not exist.
std::string dump(const kqIniFile& ini, const std::vector<const char*>& names) {
    // Sections are joined with no separator. For {"s","t"}, with s holding k=v and t absent, the
    // result is "s{k=v;}t-". A name starting with a space, such as " s", shows as "s{k=v;} s-".
    std::string out;
    for (const char* name : names) {
        out += name;
        // A null pointer means the section does not exist. A section that exists but has no items
        // dumps as "name{}", so the two cases stay distinct.
        const kqValues* values = ini.getSectionValues(name);
        if (values == nullptr) {
            out += "-";
            continue;
        }
        out += "{";
        // Items are listed in stored order, which the write-back tests below treat as the order
        // they appear in the file.
        for (const kqValueItem* item : *values)
            out += std::string(item->key.data) + "=" + item->value.data + ";";
        out += "}";
    }
    return out;
}

// Lists only the direct children of the temp directory. Comparing the set with the expected names
// shows that a rewrite left no extra file beside the INI file.
std::set<std::string> entries(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(KqIniFileRead, LinesBecomeSectionsAndItems) {
    const struct {
        const char* what;
        std::string text;
        std::vector<const char*> sections;
        std::string expected;
    } cases[] = {
        {"comments and blank lines are skipped",
         "// head\n\n[s]\n  k = v  // note\n\n   // only a comment\nb=2\n",
         {"s"},
         "s{k=v;b=2;}"},
        {"a double slash inside a value starts the comment",
         "[s]\nurl=http://x\nk=a//b\n",
         {"s"},
         "s{url=http:;k=a;}"},
        {"a value in brackets is a header", "[s]\nk=[x]\nn=1\n", {"s", "x"}, "s{}x{n=1;}"},
        {"a bare key has the marker value", "[s]\nflag\n", {"s"}, "s{flag=~~~;}"},
        {"carriage-return line ends", "[s]\r\nk=v\r\n\r\nb=2\r\n", {"s"}, "s{k=v;b=2;}"},
        {"a header is trimmed inside its brackets", "[ s ]\nk=v\n", {"s", " s"}, "s{k=v;} s-"},
        {"text around a header is ignored", "x [s] y\nk=v\n", {"s"}, "s{k=v;}"},
        {"repeated headers and keys merge",
         "[s]\nk=1\nj=2\n[t]\nx=0\n[s]\nk=3\n",
         {"s", "t"},
         "s{k=3;j=2;}t{x=0;}"},
        {"lines before the first header count for nothing", "k=0\n[s]\n", {"s"}, "s{}"},
        {"the first '=' splits, a leading '=' gives an empty key",
         "[s]\na = b=c\n=v\n",
         {"s"},
         "s{a=b=c;=v;}"},
        {"the last line needs no line feed", "[s]\nk=v", {"s"}, "s{k=v;}"},
        {"a line longer than the reader's pieces",
         "[s]\nk=" + std::string(1500, 'x') + "\n",
         {"s"},
         "s{k=" + std::string(1500, 'x') + ";}"},
        {"an empty file", "", {"s"}, "s-"},
        {"carriage-return-only line ends", "[s]\rk=v\r\rb=2\r", {"s"}, "s{k=v;b=2;}"},
        {"a lone carriage return ends its line wherever it stands",
         "[s\rt]\n[u]\nk\rx=1\r\nv=a\r b\n",
         {"s", "t", "u"},
         "s-t-u{k=~~~;x=1;v=a;b=~~~;}"},
    };
    // Each case gets its own TempDir and kqIniFile, so nothing read in one case carries into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("t.ini", c.text);
        kqIniFile ini;
        // Read mode never writes back, and open still succeeds on an empty file, which simply
        // yields no sections.
        EXPECT_TRUE(ini.open(dir.file("t.ini").c_str(), false));
        EXPECT_EQ(dump(ini, c.sections), c.expected);
    }
}

TEST(KqIniFileRead, LookupsTrimKeysButNotSectionNames) {
    TempDir dir;
    dir.write("t.ini", "[ s ]\nk = v\nflag\n");
    kqIniFile ini;
    ASSERT_TRUE(ini.open(dir.file("t.ini").c_str(), false));
    EXPECT_TRUE(ini.sectionExist("s"));
    EXPECT_FALSE(ini.sectionExist(" s"));
    // read trims the key, so " k " finds "k". The section name is used as given, so " s" falls
    // back to the default "d".
    EXPECT_STREQ(ini.read("s", " k ", "d").data, "v");
    EXPECT_STREQ(ini.read(" s", "k", "d").data, "d");
    EXPECT_STREQ(ini.read("s", "missing", "d").data, "d");
    // A bare key is stored with the marker value "~~~", and read returns it like any other value.
    EXPECT_STREQ(ini.read("s", "flag", "d").data, "~~~");
    EXPECT_TRUE(ini.valueExist("s", "k"));
    // Unlike read, valueExist does not trim, so " k" is not found.
    EXPECT_FALSE(ini.valueExist("s", " k"));
    EXPECT_FALSE(ini.valueExist("t", "k"));
    EXPECT_EQ(ini.getSectionValues("t"), nullptr);
}

TEST(KqIniFileRead, LineSplitters) {
    kqString name;
    // The name is the text between the first '[' and the next ']', untrimmed. Here it is " b ",
    // and the later "]c" is ignored.
    EXPECT_TRUE(kqIniFile::getSection("a [ b ] ]c", name));
    EXPECT_STREQ(name.data, " b ");
    EXPECT_TRUE(kqIniFile::getSection("[]", name));
    EXPECT_STREQ(name.data, "");
    // No ']' follows the '[', so the line is not a header.
    EXPECT_FALSE(kqIniFile::getSection("] [", name));
    EXPECT_FALSE(kqIniFile::getSection("k=v", name));

    kqString key;
    kqString value;
    // The line is split at the first '='. Neither side is trimmed, so the key keeps its spaces and
    // the value keeps the second '='.
    EXPECT_TRUE(kqIniFile::getValue(" a = b=c", key, value));
    EXPECT_STREQ(key.data, " a ");
    EXPECT_STREQ(value.data, " b=c");
    // A line without '=' is all key and gets the "~~~" marker as its value.
    EXPECT_TRUE(kqIniFile::getValue("bare", key, value));
    EXPECT_STREQ(key.data, "bare");
    EXPECT_STREQ(value.data, "~~~");
}

class KqIniFileOpen : public testing::Test {
protected:
    TempDir dir;
    // Holds the console in OUT_ERR mode for each test; the reports checked below are expected
    // under that setting.
    ConsoleGuard console{OUT_ERR};
};

TEST_F(KqIniFileOpen, AMissingFileToReadIsReported) {
    const std::string path = dir.file("missing.ini");
    kqIniFile ini;
    bool opened = true;
    EXPECT_EQ(captureStdout([&] { opened = ini.open(path.c_str(), false); }),
              "-- Can't open file " + path + " to read: \n");
    EXPECT_FALSE(opened);
    // A failed read-mode open must not create the file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(KqIniFileOpen, AMissingFileToUpdateIsCreatedEmptyAndFilledAtTheEnd) {
    const std::string path = dir.file("new.ini");
    {
        kqIniFile ini;
        bool opened = false;
        // Update mode on a missing file creates it empty at once, with no report.
        EXPECT_EQ(captureStdout([&] { opened = ini.open(path.c_str(), true); }), "");
        EXPECT_TRUE(opened);
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(dir.read("new.ini"), "");
        ini.write("Veltrum", "Method", "auto", "timing method");
        EXPECT_EQ(dir.read("new.ini"), ""); // nothing is written before the end
    }
    // On destruction the rewrite puts a blank line before the header, and writes a non-empty
    // comment after a tab and "// ".
    EXPECT_EQ(dir.read("new.ini"), "\n[Veltrum]\nMethod=auto\t// timing method\n");
}

// In update mode a file that cannot be created makes open return false and drops the later write.
// close then prints nothing and creates nothing.
TEST_F(KqIniFileOpen, AFileThatCannotBeCreatedEndsUpdateMode) {
    const std::string path = dir.file("no/such/dir.ini");
    std::string printed;
    {
        kqIniFile ini;
        bool opened = true;
        printed = captureStdout([&] { opened = ini.open(path.c_str(), true); });
        EXPECT_FALSE(opened);
        ini.write("s", "k", "v", "");
        EXPECT_EQ(captureStdout([&] { ini.close(); }), "");
    }
    EXPECT_EQ(printed, "-- Can't open file " + path + " to write: \n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A second open first finishes the first file: a.ini is rewritten with j=3 before b.ini is read,
// and memory then holds only b's sections.
TEST_F(KqIniFileOpen, ASecondOpenFinishesWithTheFirstFile) {
    dir.write("a.ini", "[a]\nk=1\n");
    dir.write("b.ini", "[b]\nk=2\n");
    kqIniFile ini;
    ASSERT_TRUE(ini.open(dir.file("a.ini").c_str(), true));
    ini.write("a", "j", "3", "");
    ASSERT_TRUE(ini.open(dir.file("b.ini").c_str(), false));
    EXPECT_EQ(dir.read("a.ini"), "\n[a]\nk=1\nj=3\n");
    EXPECT_EQ(dump(ini, {"a", "b"}), "a-b{k=2;}");
}

// A file read in part would give part of its values and, rewritten, lose the rest: it counts as
// a file that could not be read, in either mode, and is never written.
TEST_F(KqIniFileOpen, AFileWhoseReadFailsIsDroppedAndNeverWritten) {
    // One line over kMaxLineLength sits between valid lines. Because the whole read fails, even
    // [s], which stands before it, must be absent afterwards.
    const std::string text = "[s]\nk=1\n" + std::string(kMaxLineLength + 1, 'x') + "\n[t]\nj=2\n";
    dir.write("t.ini", text);
    const std::string path = dir.file("t.ini");
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update mode" : "read mode");
        kqIniFile ini;
        bool opened = true;
        EXPECT_EQ(captureStdout([&] { opened = ini.open(path.c_str(), update); }),
                  "-- Can't read file " + path + ": line longer than 16777216 bytes\n");
        EXPECT_FALSE(opened);
        EXPECT_EQ(dump(ini, {"s", "t"}), "s-t-");
        ini.write("s", "k", "3", "");
        EXPECT_EQ(captureStdout([&] { ini.close(); }), "");
        EXPECT_TRUE(dir.read("t.ini") == text) << "the file is unchanged";
    }
}

// No file is opened: every edit works on memory alone.
TEST(KqIniFileEdit, WriteEraseAndDelete) {
    kqIniFile ini;
    ini.write("s", "  ", "ignored", "c"); // a blank key only makes the section
    EXPECT_EQ(dump(ini, {"s"}), "s{}");
    ini.write("s", " k ", "1", "first");
    ini.write("s", "k", "2", "second"); // the item keeps its place and its comment
    ini.write("s", "flag");
    ini.write("t");
    ini.write("t", "x", "0", "");
    EXPECT_EQ(dump(ini, {"s", "t"}), "s{k=2;flag=~~~;}t{x=0;}");
    // exist returns the item itself. Its comment is still "first", which shows the second write
    // replaced only the value.
    EXPECT_STREQ(ini.getSectionValues("s")->exist("k")->comment.data, "first");

    ini.deleteKey("s", " k"); // not trimmed: nothing to delete
    // Deleting from a section that does not exist does nothing.
    ini.deleteKey("u", "k");
    ini.deleteKey("s", "k");
    // Erasing a missing section does nothing and leaves the others untouched.
    ini.eraseSection("none");
    ini.eraseSection("t");
    EXPECT_EQ(dump(ini, {"s", "t"}), "s{flag=~~~;}t-");
    EXPECT_FALSE(ini.sectionExist("t"));
}

TEST(KqIniFileWriteBack, RewriteFromMemoryIsByteExactAndStable) {
    TempDir dir;
    // The input mixes CRLF and LF, a preamble, a comment line and a repeated [Veltrum]. The repeat
    // merges, so Accuracy follows flag in the first [Veltrum], and all of the file's comments are
    // dropped.
    dir.write("t.ini", "preamble=lost\n"
                       "// a comment\n"
                       "[Veltrum]\r\n"
                       "Method = auto // how to time\r\n"
                       "flag\r\n"
                       "\r\n"
                       "[zepsCRC16_8u]\n"
                       "VectorLength=32\n"
                       "[Veltrum]\n"
                       "Accuracy=1\n");
    const std::string expected = "\n[Veltrum]\n"
                                 "Method=loop\n"
                                 "flag\n"
                                 "Accuracy=1\n"
                                 "\n[zepsCRC16_8u]\n"
                                 "VectorLength=32\n"
                                 "Scale=0\t// scale factor\n"
                                 "Note=two lines\t// a  b\n"
                                 "\n[zepsCRC24a_8u]\n";
    const std::string withoutComments = "\n[Veltrum]\n"
                                        "Method=loop\n"
                                        "flag\n"
                                        "Accuracy=1\n"
                                        "\n[zepsCRC16_8u]\n"
                                        "VectorLength=32\n"
                                        "Scale=0\n"
                                        "Note=two lines\n"
                                        "\n[zepsCRC24a_8u]\n";
    {
        kqIniFile ini;
        ASSERT_TRUE(ini.open(dir.file("t.ini").c_str(), true));
        // The item came from the file, so this write changes only its value. The comment stays
        // empty, and "Method=loop" is written with no "//".
        ini.write("Veltrum", "Method", "loop", "read items keep their empty comment");
        // The key is trimmed to "Scale", and the new item is appended after VectorLength.
        ini.write("zepsCRC16_8u", " Scale ", "0", "scale factor");
        // Line breaks become spaces so each item stays on one line. "two\nlines" is written as
        // "two lines", and "a\r\nb" as "a  b", one space for each of \r and \n.
        ini.write("zepsCRC16_8u", "Note", "two\nlines", "a\r\nb");
        // A section with no items is written as its header alone.
        ini.write("zepsCRC24a_8u");
    }
    EXPECT_EQ(dir.read("t.ini"), expected);
    {
        kqIniFile ini;
        ASSERT_TRUE(ini.open(dir.file("t.ini").c_str(), true));
    }
    EXPECT_EQ(dir.read("t.ini"), withoutComments); // only comments are lost on the way back
    // The rewrite leaves only t.ini in the directory.
    EXPECT_EQ(entries(dir), std::set<std::string>{"t.ini"});
}

// Memory holds what the rewrite writes, so a second rewrite writes the same again.
TEST(KqIniFileWriteBack, WhatIsReadIsWhatIsWritten) {
    // written is the file after one rewrite. Examples: a bare "k" is written without '='; "k x"
    // stays a key with a space; an empty key keeps "=~~~" so that it is not read back as an empty
    // line.
    const struct {
        const char* what;
        const char* text;
        const char* written;
    } cases[] = {
        {"a lone carriage return ends its line", "[s]\nk\rx=1\rk x=2\r", "\n[s]\nk\nx=1\nk x=2\n"},
        {"an empty key with the bare-key marker keeps its '='", "[s]\n=~~~\n", "\n[s]\n=~~~\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("t.ini", c.text);
        // The second pass rewrites the first pass's output and must give the same bytes.
        for (int rewrite = 1; rewrite <= 2; ++rewrite) {
            SCOPED_TRACE(rewrite);
            kqIniFile ini;
            ASSERT_TRUE(ini.open(dir.file("t.ini").c_str(), true));
            ini.close();
            EXPECT_EQ(dir.read("t.ini"), c.written);
        }
    }
}

// Names compare exactly and with case; an edit finds a name's one section or item wherever it
// stands, and what is made again after a delete goes to the end.
TEST(KqIniFileWriteBack, TheRewriteOrderFollowsNamesAndEdits) {
    const struct {
        const char* what;
        const char* text;
        std::function<void(kqIniFile&)> edit;
        const char* written;
    } cases[] = {
        {"names that differ by case are two sections and two keys",
         "[S]\nLen=1\n[s]\nlen=2\nLen=3\n",
         [](kqIniFile& ini) {
             // "Len" in [s] matches only the existing "Len", not "len", and is replaced in place.
             // "T" is new and comes last.
             ini.write("s", "Len", "4", "");
             ini.write("T");
         },
         "\n[S]\nLen=1\n\n[s]\nlen=2\nLen=4\n\n[T]\n"},
        {"a repeated section is one, at the place of the first",
         "[s]\na=1\n[t]\nb=2\n[s]\nc=3\na=4\n",
         [](kqIniFile& ini) { ini.write("s", "d", ini.read("s", "a", "-"), ""); },
         "\n[s]\na=4\nc=3\nd=4\n\n[t]\nb=2\n"},
        {"a key deleted and written again goes to the end with its new comment", "[s]\na=1\nb=2\n",
         [](kqIniFile& ini) {
             // After the delete, a is a new item: it goes after b and keeps the comment "new".
             ini.deleteKey("s", "a");
             ini.write("s", "a", "3", "new");
         },
         "\n[s]\nb=2\na=3\t// new\n"},
        {"an erased section written again comes last and empty", "[s]\na=1\n[t]\nb=2\n",
         [](kqIniFile& ini) {
             ini.eraseSection("s");
             // After the erase, read finds nothing in s and returns the default "gone". The later
             // write("s") makes s again, empty, at the end.
             ini.write("t", "a", ini.read("s", "a", "gone"), "");
             ini.write("s");
         },
         "\n[t]\nb=2\na=gone\n\n[s]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("t.ini", c.text);
        kqIniFile ini;
        ASSERT_TRUE(ini.open(dir.file("t.ini").c_str(), true));
        c.edit(ini);
        ini.close();
        EXPECT_EQ(dir.read("t.ini"), c.written);
    }
}

// The first close performs the rewrite, and the second changes nothing. The rewrite must also keep
// the file's 0640 mode.
TEST(KqIniFileWriteBack, CloseWritesOnceAndKeepsPermissions) {
    TempDir dir;
    dir.write("t.ini", "[s]\nk=1\n");
    chmod(dir.file("t.ini").c_str(), 0640);
    kqIniFile ini;
    ASSERT_TRUE(ini.open(dir.file("t.ini").c_str(), true));
    ini.write("s", "j", "2", "");
    ini.close();
    EXPECT_EQ(dir.read("t.ini"), "\n[s]\nk=1\nj=2\n");
    ini.close();
    EXPECT_EQ(dir.read("t.ini"), "\n[s]\nk=1\nj=2\n");
    struct stat info;
    ASSERT_EQ(stat(dir.file("t.ini").c_str(), &info), 0);
    // The mask keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Each failure runs in a child process, whose console is the death test's captured output:
// a file size limit must not outlive the case, and the report is checked whole.
TEST(KqIniFileWriteBack, AFailedRewriteLeavesTheOldFileIntact) {
    const std::string old = "[s]\nk=1\n";
    const struct {
        const char* what;
        std::string name;
        std::function<void(const TempDir&, const std::string&)> breakRewrite;
        int reason;
    } cases[] = {
        {"a write beyond the file size limit", "limited.ini",
         [](const TempDir&, const std::string&) {
             // The limit is set only in the death test's child process. It leaves room for the
             // report but not for the 8192-byte value, so the write fails with EFBIG.
             rlimit limit;
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 4096; // room for the report, not for the new content
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         EFBIG},
        {"the name taken by a directory", "taken.ini",
         [](const TempDir& dir, const std::string& name) {
             // The old file is moved away and a non-empty directory takes its name, so replacing
             // the file fails with EISDIR.
             std::filesystem::rename(dir.file(name), dir.file("moved"));
             std::filesystem::create_directory(dir.file(name));
             dir.write(name + "/inside", "kept");
         },
         EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(c.name, old);
        const std::string path = dir.file(c.name);
        // Inside the child, stdout is redirected onto stderr and c_out is added to g_ostrm, so the
        // death test sees the report. The report must be exactly one "Can't write" line.
        EXPECT_EXIT(
            {
                dup2(fileno(stderr), fileno(stdout));
                g_ostrm.insert(g_ostrm.sentinel, &c_out);
                kqIniFile ini;
                ini.open(path.c_str(), true);
                ini.write("s", "k", std::string(8192, 'v').c_str(), "");
                c.breakRewrite(dir, c.name);
                ini.close();
                std::exit(0);
            },
            testing::ExitedWithCode(0),
            testing::Eq("-- Can't write file " + path + ": " + std::strerror(c.reason) + "\n"));
        // In the directory case the directory and its file must survive. Otherwise the old file
        // must be byte-identical, with no extra file left beside it.
        if (std::filesystem::is_directory(path)) {
            EXPECT_EQ(dir.read(c.name + "/inside"), "kept");
            EXPECT_EQ(entries(dir), (std::set<std::string>{c.name, "moved"}));
        } else {
            EXPECT_EQ(dir.read(c.name), old);
            EXPECT_EQ(entries(dir), std::set<std::string>{c.name});
        }
    }
}

} // namespace
