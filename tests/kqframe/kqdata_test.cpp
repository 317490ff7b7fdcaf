/*
 * Tests the name and value store kqDataList and the parameter lookup of kqIStream. set trims,
 * splits at the first '=' and keeps names unique, moving a name set again to the end; find gives
 * the sentinel for an absent name. getItemValue looks in the -d overrides first, then the current
 * ini section, then the console script, then the default, and records which one answered in source
 * as 3, 2, 1 or 0. In update mode the ini file is rewritten with every value looked up, at
 * deleteIniFile or at process exit.
 */
#include "kqdata.h"

#include "capture.h"
#include "console.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes the list in order as "name=value;" so one string comparison checks both content and
// order.
std::string pairs(const kqDataList& list) {
    std::string out;
    for (const kqData& pair : list)
        out += std::string(pair.name.data) + "=" + pair.value.data + ";";
    return out;
}

// Worked case: "A=1", "B=2", "A=3" leaves "B=2;A=3;", and "A==b" splits at its first '=' into name
// "A" and value "=b".
TEST(KqDataList, SetKeepsNamesUniqueInTheOrderLastSet) {
    const struct {
        const char* what;
        std::vector<const char*> texts;
        std::string expected;
    } cases[] = {
        {"setting a name again moves it to the end", {"A=1", "B=2", "A=3"}, "B=2;A=3;"},
        {"blanks around name and value are trimmed", {"  n  =  v  "}, "n=v;"},
        {"the first '=' splits", {"a=b=c", "A==b"}, "a=b=c;A==b;"},
        {"a text without '=' gives an empty value", {"flag"}, "flag=;"},
        {"an empty name is ignored", {"=x", " =y", ""}, ""},
        {"names are case-sensitive", {"Len=1", "len=2"}, "Len=1;len=2;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kqDataList list;
        for (const char* text : c.texts)
            list.set(text);
        EXPECT_EQ(pairs(list), c.expected);
    }
}

TEST(KqDataList, FindAndGet) {
    kqDataList list;
    list.set(" Len ", " 64 ");
    list.set("Empty", "");
    kqString value = "untouched";
    // A failed get leaves value untouched, since lookups are case-sensitive.
    EXPECT_FALSE(list.get("len", value));
    EXPECT_STREQ(value.data, "untouched");
    EXPECT_EQ(list.find("len"), list.sentinel);
    EXPECT_TRUE(list.get("Len", value));
    EXPECT_STREQ(value.data, "64");
    EXPECT_TRUE(list.get("Empty", value));
    EXPECT_STREQ(value.data, "");
    ASSERT_NE(list.find("Empty"), list.sentinel);
    // The element reached through find holds its pair in value, so ->value.name is the stored
    // name.
    EXPECT_STREQ(list.find("Empty")->value.name.data, "Empty");
}

// A pair set again moves to the end, and a swap hands the pairs to the other list: each find
// gives the list's own current pair, and setting a name again replaces it.
TEST(KqDataList, FindFollowsMovesAndSwaps) {
    kqDataList mine;
    mine.set("A=1");
    mine.set("B=2");
    mine.set("A=3");
    kqDataList other;
    other.set("C=4");
    // The swap hands over whole contents: mine ends with C=4 and other with B=2 and A=3.
    mine.swap(other);
    const struct {
        const char* what;
        const kqDataList& list;
        const char* name;
        const char* value; // null: not found
    } cases[] = {
        {"a moved pair is found at its new place", other, "A", "3"},
        {"the other pairs stay", other, "B", "2"},
        {"the pairs swapped in are found", mine, "C", "4"},
        {"the pairs swapped out are not", mine, "A", nullptr},
        {"nor are the ones swapped in, in the list they left", other, "C", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kqDataList::iterator found = c.list.find(c.name);
        if (c.value == nullptr) {
            EXPECT_EQ(found, c.list.sentinel);
            continue;
        }
        ASSERT_NE(found, c.list.sentinel);
        EXPECT_STREQ(found->value.value.data, c.value);
    }
    // After the swap, setting a name again replaces that list's own pair.
    other.set("A=5");
    mine.set("C=6");
    EXPECT_EQ(pairs(other), "B=2;A=5;");
    EXPECT_EQ(pairs(mine), "C=6;");
}

TEST(KqIStreamState, TheGlobalStreamStartsInBatchModeWithTheCommonSection) {
    // The global stream starts with no console input, meaning batch mode, with no ini file, no
    // overrides and no update.
    EXPECT_EQ(g_istrm.input, nullptr);
    EXPECT_EQ(g_istrm.ini, nullptr);
    EXPECT_TRUE(g_istrm.data.isEmpty());
    EXPECT_STREQ(g_istrm.section.data, "Veltrum");
    EXPECT_FALSE(g_istrm.writeIni);
    EXPECT_FALSE(g_istrm.iniWrite());
    EXPECT_EQ(g_istrm.source, kqIStream::kSourceNone);
}

// One lookup of Len (default 32) in every arrangement of its four sources. The console is a
// script: the line it still holds afterwards shows whether it was asked.
TEST(KqIStreamLookup, OverrideThenIniThenConsoleThenDefault) {
    // Worked case: with an empty ini value and no prompt, the console shows "\n Len [32] = ", the
    // name followed by the default. It reads "7" and leaves "rest" for later. A key line with no
    // '=' yields "~~~" from the ini file.
    const char* noConsole = nullptr;
    const struct {
        const char* what;
        const char* override_; // a -d text, or null
        const char* ini;       // the ini file's text, or null for no ini file
        const char* console;   // the scripted answers, or null for batch mode
        const char* section;
        const char* prompt;
        std::string value;
        int source;
        std::string shown;
        std::string unread; // the console's next line after the lookup
    } cases[] = {
        {"the override wins and nothing is asked", "Len=64", "[Veltrum]\nLen=128\n", "99\n",
         "Veltrum", "", "64", 3, "", "99"},
        {"an empty override is found too", "Len=", "[Veltrum]\nLen=128\n", "99\n", "Veltrum", "",
         "", 3, "", "99"},
        {"an override of another name does not count", "Length=64", nullptr, noConsole, "Veltrum",
         "", "32", 0, "", ""},
        {"the ini file comes next", nullptr, "[Veltrum]\nLen=128\n", "99\n", "Veltrum", "", "128",
         2, "", "99"},
        {"a bare ini key is a value", nullptr, "[Veltrum]\nLen\n", "99\n", "Veltrum", "", "~~~", 2,
         "", "99"},
        {"an empty ini value asks the console", nullptr, "[Veltrum]\nLen=\n", "7\nrest\n",
         "Veltrum", "", "7", 1, "\n Len [32] = ", "rest"},
        {"only the current section counts", nullptr, "[Veltrum]\nLen=128\n", "7\nrest\n",
         "zepsCRC16_8u", "Vector length", "7", 1, "\n Vector length [32] = ", "rest"},
        {"the answer keeps its blanks", nullptr, nullptr, " 7 \nrest\n", "Veltrum", "", " 7 ", 1,
         "\n Len [32] = ", "rest"},
        {"an empty answer gives the default", nullptr, nullptr, "\nrest\n", "Veltrum", "", "32", 0,
         "\n Len [32] = ", "rest"},
        {"a CR LF line end is not part of the answer", nullptr, nullptr, " 7 \r\nrest\n", "Veltrum",
         "", " 7 ", 1, "\n Len [32] = ", "rest"},
        {"a CR alone is an empty answer", nullptr, nullptr, "\r\nrest\n", "Veltrum", "", "32", 0,
         "\n Len [32] = ", "rest"},
        {"the end of the console input gives the default", nullptr, nullptr, "", "Veltrum", "",
         "32", 0, "\n Len [32] = ", ""},
        {"in batch mode the default", nullptr, "[Veltrum]\nOther=1\n", noConsole, "Veltrum", "",
         "32", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        kqIStream stream;
        // Each case builds a fresh stream and directory, so no source leaks from one case into the
        // next.
        if (c.override_ != nullptr)
            stream.data.set(c.override_);
        if (c.ini != nullptr) {
            dir.write("p.ini", c.ini);
            ASSERT_TRUE(stream.setIniFile(dir.file("p.ini").c_str(), false));
        }
        if (c.console != nullptr) {
            dir.write("console.txt", c.console);
            stream.setIStream(
                new i_stream(dir.file("console.txt").c_str(), kIosRead | kIosUnresolved, false));
        }
        // A section without Len, such as zepsCRC16_8u here, falls through to the console and shows
        // the given prompt instead of the name.
        stream.setIniSection(c.section);
        kqString value;
        EXPECT_EQ(captureStdout(
                      [&] { value = stream.getItemValue("Len", "32", c.prompt, "vector length"); }),
                  c.shown);
        EXPECT_EQ(value.data, c.value);
        EXPECT_EQ(stream.source, c.source);
        kqString next;
        // "99" still unread shows the console was never asked; in batch mode there is no input and
        // next stays empty.
        if (stream.input != nullptr)
            stream.input->getline(next);
        EXPECT_EQ(next.data, c.unread);
    }
}

TEST(KqIStreamLookup, UpdateModeWritesEveryValueBackAtTheEnd) {
    TempDir dir;
    dir.write("p.ini", "[Veltrum]\nMethod=best // kept value, lost comment\n");
    kqIStream stream;
    ASSERT_TRUE(stream.setIniFile(dir.file("p.ini").c_str(), true));
    EXPECT_TRUE(stream.iniWrite());
    stream.data.set("Len=64");
    stream.data.set("Note= two\nlines ");
    // The file stays as it was until deleteIniFile rewrites it.
    EXPECT_STREQ(stream.getItemValue("Method", "auto", "", "timing method").data, "best");
    EXPECT_STREQ(stream.getItemValue("Len", "32", "", "vector length").data, "64");
    // setIniSection returns the section it replaces.
    EXPECT_STREQ(stream.setIniSection("zepsCRC16_8u").data, "Veltrum");
    EXPECT_STREQ(stream.getItemValue("Scale", "0", "", "scale factor").data, "0");
    EXPECT_STREQ(stream.getItemValue("Note", "", "", "free text").data, "two\nlines");
    EXPECT_EQ(dir.read("p.ini"), "[Veltrum]\nMethod=best // kept value, lost comment\n");
    stream.deleteIniFile();
    EXPECT_FALSE(stream.iniWrite());
    // Each section follows a blank line, and each value carries its description after a tab. A
    // value read from the file is written without a description and loses its trailing comment.
    // The override Len=64 and the default Scale=0 are written too, and the newline inside Note
    // becomes a space.
    EXPECT_EQ(dir.read("p.ini"), "\n[Veltrum]\n"
                                 "Method=best\n"
                                 "Len=64\t// vector length\n"
                                 "\n[zepsCRC16_8u]\n"
                                 "Scale=0\t// scale factor\n"
                                 "Note=two lines\t// free text\n");
}

TEST(KqIStreamFiles, TheIniNameIsResolvedInTheInputDirectory) {
    TempDir dir;
    dir.write("p.ini", "[Veltrum]\nLen=128\n");
    // The first argument is the input directory, where the relative name "p.ini" is found.
    SessionDirsGuard dirs(dir.dir().c_str(), "/elsewhere/", "/bin/veltrum");
    ConsoleGuard console(OUT_ERR);
    kqIStream stream;
    EXPECT_TRUE(stream.setIniFile("p.ini", false));
    EXPECT_FALSE(stream.iniWrite());
    EXPECT_STREQ(stream.getItemValue("Len", "32", "", "").data, "128");
    bool opened = true;
    EXPECT_EQ(captureStdout([&] { opened = stream.setIniFile("none.ini", false); }),
              "-- Can't open file " + dir.file("none.ini") + " to read: \n");
    EXPECT_FALSE(opened);
    // After the failed open, Len gets its default, so the earlier ini file is no longer consulted.
    EXPECT_STREQ(stream.getItemValue("Len", "32", "", "").data, "32");
}

TEST(KqIStreamFiles, TheStandardInputIsNeverDeleted) {
    kqIStream stream;
    stream.setIStream(&c_in);
    EXPECT_EQ(stream.input, &c_in);
    stream.setIStream(nullptr);
    EXPECT_EQ(stream.input, nullptr);
    stream.setIStream(&c_in);
    // Deleting the input when it is c_in leaves c_in open on stdin.
    stream.deleteIStream();
    EXPECT_EQ(c_in.file, stdin); // the sanitizer build catches a deleted c_in here
}

// At the end of the process the global stream writes its ini file back, and a failure is
// still reported on the console (the sanitizer build checks that nothing destroyed is used).
TEST(KqIStreamAtExit, TheIniFileIsRewrittenAtExit) {
    TempDir dir;
    const std::string path = dir.file("run.ini");
    // EXPECT_EXIT runs the block in a child process; std::exit triggers the rewrite, and the child
    // must print nothing to standard error.
    EXPECT_EXIT(
        {
            g_istrm.setIniFile(path.c_str(), true);
            g_istrm.getItemValue("Len", "32", "", "vector length");
            std::exit(0);
        },
        testing::ExitedWithCode(0), testing::Eq(""));
    EXPECT_EQ(dir.read("run.ini"), "\n[Veltrum]\nLen=32\t// vector length\n");
}

TEST(KqIStreamAtExit, AFailedRewriteAtExitIsReportedOnTheConsole) {
    TempDir dir;
    const std::string path = dir.file("run.ini");
    // dup2 sends standard output to standard error, where the matcher looks, and c_out is attached
    // to the console so the failure message is printed.
    EXPECT_EXIT(
        {
            dup2(fileno(stderr), fileno(stdout));
            g_ostrm.insert(g_ostrm.sentinel, &c_out);
            g_istrm.setIniFile(path.c_str(), true);
            g_istrm.getItemValue("Len", "32", "", "vector length");
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        testing::Eq("-- Can't write file " + path + ": " + std::strerror(EISDIR) + "\n"));
    // The directory is still empty, so the failed rewrite created nothing inside it.
    EXPECT_TRUE(std::filesystem::is_empty(path));
}

} // namespace
