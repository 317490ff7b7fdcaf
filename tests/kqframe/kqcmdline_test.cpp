/*
 * Tests kqCommandList, which turns argument words, one text, a string list or a response file into
 * a linked list of items, each holding a one-character key and its argument. The keys helper
 * renders a list as "k[arg]" items so that each case can be compared against one string. Lookups
 * go through isKey and getArg. The file fixture inserts a file's keys between the two keys of "-a
 * -b" and captures the console text that a failed open or read prints.
 */
#include "kqcmdline.h"

#include "capture.h"
#include "console.h"
#include "kqstream.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The keys of a list as "k[arg]" items, one blank between them.
std::string keys(const kqCommandList& list) {
    // The blank is added only once out holds an item, so no blank leads or trails. An item with an
    // empty argument shows as "k[]".
    std::string out;
    for (const kqCommandKey& item : list)
        out += (out.empty() ? "" : " ") + std::string(1, item.key) + "[" + item.arg.data + "]";
    return out;
}

std::string keysOfWords(const std::vector<const char*>& words) {
    kqCommandList list;
    // An empty vector passes a count of 0, which gives the empty-list case at the end of the
    // table.
    list.setArgs(static_cast<int>(words.size()), words.data());
    return keys(list);
}

TEST(KqCommandListWords, PairingKeysAndValues) {
    const struct {
        std::vector<const char*> words;
        const char* keys;
    } cases[] = {
        {{"-ofile"}, "o[file]"},
        {{"-o", "file"}, "o[file]"},
        {{"/o", "file"}, "o[file]"},
        {{"-o", "/tmp/f"}, "o[] t[mp/f]"}, // a word beginning with '/' is a key
        {{"-o/tmp/f"}, "o[/tmp/f]"},
        {{"-ofile", "x"}, "o[file]"}, // x is offered as the value and lost
        {{"-f=abc"}, "f[=abc]"},
        {{"-f=", "abc"}, "f[=abc]"},
        {{"-s-"}, "s[-]"},
        {{"-s-", "x"}, "s[-x]"},
        {{"-s+x"}, "s[+x]"},
        {{"-q+", "-r"}, "q[+] r[]"},
        {{"abc"}, ""},
        {{"abc", "def", "-v"}, "v[]"}, // a word that is no key is dropped with its value
        {{"-"}, ""},
        {{"-o", "-"}, "o[-]"},
        {{"-c", "-5"}, "c[] 5[]"},
        {{"-i", "x.ini", "-I"}, "i[x.ini] I[]"},
        {{"-n", "a", "-n", "b"}, "n[a] n[b]"},
        {{"-d", "name=a b"}, "d[name=a b]"},
        {{}, ""},
    };
    // Each word is followed by a blank in the trace, so {"-o", "file"} shows as "-o file " and a
    // failing case names its input.
    for (const auto& c : cases) {
        std::string line;
        for (const char* word : c.words)
            line += std::string(word) + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(keysOfWords(c.words), c.keys);
    }
}

TEST(KqCommandListWords, TextsAreSplitAtBlanksTabsLineEndsAndSemicolons) {
    const struct {
        const char* text;
        const char* keys;
    } cases[] = {
        {"-d \"name=a b\";-v", "d[name=a b] v[]"},
        {"-a\t1\r\n-b  2;;-c", "a[1] b[2] c[]"},
        {"-t \"say \"\"hi\"\"\"", "t[say \"hi\"]"},
        {"-d\"x;y\"", "d[x;y]"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kqCommandList list;
        // The text is split by setArgs itself. Quoted pieces keep their blanks and semicolons, and
        // a doubled quote inside quotes gives one quote, as the third case shows.
        list.setArgs(c.text);
        EXPECT_EQ(keys(list), c.keys);
    }
}

TEST(KqCommandListWords, InsertedKeysGoBeforeTheGivenKey) {
    kqCommandList list;
    list.setArgs("-a -b");
    // head->next is the item of "-b", so the new keys land between a and b.
    list.insertArgs("-x 1 -y", list.head->next);
    EXPECT_EQ(keys(list), "a[] x[1] y[] b[]");
    kqStringList words;
    words.insert(words.sentinel, "-z");
    // The keys from the string list come after the existing items rather than replacing them, as
    // the expected text with z after b shows.
    list.setArgs(words);
    list.setArg('k', "v");
    EXPECT_EQ(keys(list), "a[] x[1] y[] b[] z[] k[v]");
    // A word without a key prefix is refused with false and leaves the list as it was.
    EXPECT_FALSE(list.insertArg("plain", "", list.sentinel));
    EXPECT_TRUE(list.insertArg("-e", "", list.head));
    EXPECT_EQ(keys(list), "e[] a[] x[1] y[] b[] z[] k[v]");
}

TEST(KqCommandListLookup, LastOccurrenceWinsAndKeysAreCaseSensitive) {
    kqCommandList list;
    list.setArgs("-n a -r -n b");
    // out is preset so that a failed getArg can be seen to leave it untouched.
    kqString out("untouched");
    EXPECT_TRUE(list.isKey('n'));
    EXPECT_TRUE(list.getArg('n', out));
    // With "-n a" and "-n b" both present, getArg returns b, the later one.
    EXPECT_STREQ(out.data, "b");
    EXPECT_TRUE(list.getArg('r', out));
    // A key given without a value still counts as found, with an empty argument.
    EXPECT_STREQ(out.data, "");
    out = "untouched";
    EXPECT_FALSE(list.isKey('N'));
    EXPECT_FALSE(list.getArg('N', out));
    EXPECT_STREQ(out.data, "untouched");

    // An empty list finds no key, and out keeps its value.
    kqCommandList empty;
    EXPECT_FALSE(empty.isKey(' '));
    EXPECT_FALSE(empty.getArg(' ', out));
    EXPECT_STREQ(out.data, "untouched");
}

class KqCommandListFile : public testing::Test {
protected:
    // Members are built in declaration order, so dir exists before SessionDirsGuard takes its
    // path. Relative names such as "keys.rsp" resolve inside it, as the "missing.rsp" message
    // shows.
    TempDir dir;
    SessionDirsGuard dirs{dir.dir().c_str(), "", ""};
    ConsoleGuard console{OUT_ERR};
    kqCommandList list;

    // Inserts the file's keys before the second key of "-a -b".
    std::string insertInto(const char* name) {
        list.setArgs("-a -b");
        bool opened = false;
        const std::string shown =
            captureStdout([&] { opened = list.insertFromFile(name, list.head->next); });
        return (opened ? "opened" : "failed") + std::string(" ") + keys(list) + " " + shown;
    }
};

TEST_F(KqCommandListFile, LinesAreJoinedWithBlanks) {
    const std::string nul(1, '\0');
    const std::string beyondOnePiece(600, 'p'); // longer than one piece of the line reader
    const struct {
        std::string content;
        const char* result;
    } cases[] = {
        {"-L\nINFO\n", "opened a[] L[INFO] b[] "},
        {"-x 1\r\n-y 2", "opened a[] x[1] y[2] b[] "},
        {"-d \"a=1\n2\"\n", "opened a[] d[a=1 2] b[] "},
        {"-@other.rsp -z", "opened a[] @[other.rsp] z[] b[] "}, // not opened here
        {"", "opened a[] b[] "},
        {"-k v" + nul + beyondOnePiece + " -evil\n-z", "opened a[] k[v] z[] b[] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 20));
        dir.write("keys.rsp", c.content);
        EXPECT_EQ(insertInto("keys.rsp"), c.result);
        // The list is emptied between cases because setArgs adds to the list rather than replacing
        // it, so a[] and b[] from the previous case would otherwise remain.
        list.erase(list.head, list.sentinel);
    }
}

TEST_F(KqCommandListFile, AMultiMebibyteFileGivesEveryKey) {
    // 2 << 20 is 2 MiB of 'v'. The quoted value ends in a blank and a doubled-quote pair, which
    // must come back as longValue + " \"q\"".
    const std::string longValue(2 << 20, 'v');
    std::string content = "-l\"" + longValue + " \"\"q\"\"\"\n";
    for (int i = 0; i < 100000; ++i) // short lines: the joined text grows a little at a time
        content += "-n " + std::to_string(i) + "\n";
    dir.write("big.rsp", content + "-z end");
    // Inserting before the sentinel appends the file's keys at the end of the list.
    ASSERT_TRUE(list.insertFromFile("big.rsp", list.sentinel));
    kqString arg;
    EXPECT_TRUE(list.getArg('l', arg));
    EXPECT_EQ(std::string(arg.data), longValue + " \"q\"");
    EXPECT_TRUE(list.getArg('n', arg));
    // Of the 100000 -n keys, getArg returns the last one.
    EXPECT_STREQ(arg.data, "99999");
    EXPECT_TRUE(list.getArg('z', arg));
    EXPECT_STREQ(arg.data, "end");
}

TEST_F(KqCommandListFile, FilesThatCannotBeReadAreReported) {
    EXPECT_EQ(insertInto("missing.rsp"),
              "failed a[] b[] -- Can't open file " + dir.file("missing.rsp") + " to read: \n");
    list.erase(list.head, list.sentinel);
    EXPECT_EQ(insertInto(""),
              "failed a[] b[] -- Can't open file. Wrong filename (NULL)  to read: \n");
    list.erase(list.head, list.sentinel);
    // A directory name gives the same open failure as a missing file.
    EXPECT_EQ(insertInto(dir.dir().c_str()),
              "failed a[] b[] -- Can't open file " + dir.dir() + " to read: \n");
}

// Keys read before the failure are not inserted either: the last of them may be cut.
TEST_F(KqCommandListFile, AFileWhoseReadFailsGivesNoKeys) {
    // The second line is one byte over the limit. x, read before it, is not inserted either, so
    // the list stays "a[] b[]".
    dir.write("long.rsp", "-x 1\n-y " + std::string(kMaxLineLength + 1, 'v') + "\n-z\n");
    const std::string tooLong = ": line longer than 16777216 bytes\n";
    EXPECT_EQ(insertInto("long.rsp"),
              "failed a[] b[] -- Can't read file " + dir.file("long.rsp") + tooLong);
    list.erase(list.head, list.sentinel);
    // /dev/zero never gives a line end, so it reaches the same length limit.
    EXPECT_EQ(insertInto("/dev/zero"), "failed a[] b[] -- Can't read file /dev/zero" + tooLong);
}

} // namespace
