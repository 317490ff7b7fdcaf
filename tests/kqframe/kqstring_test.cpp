/*
 * Tests for kqString, a text buffer whose capacity comes in classes of sixteen bytes, and for
 * kqStringList, which parse fills, and kqDate. Each test builds strings from literals and drives
 * one group of operations: storage and assignment, appending formatted values with <<, reading
 * values back out with value << text, comparing and searching, cutting pieces and file-name parts,
 * splitting, and mapping flag and enum values to names. Reads report bad text through the string's
 * error field rather than a return value, so the tests check that field after each read.
 */
#include "kqstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Copies the list's words into standard strings so that whole lists compare with EXPECT_EQ and
// print readably on failure.
std::vector<std::string> words(const kqStringList& list) {
    std::vector<std::string> out;
    for (const kqString& word : list)
        out.push_back(word.data);
    return out;
}

// True when every byte from length up to capacity is zero. The storage tests use it to show that
// shortening a string clears all it left behind, not just the byte after the new end.
bool tailIsZero(const kqString& s) {
    for (int i = s.length; i < s.capacity; ++i)
        if (s.data[i] != 0)
            return false;
    return true;
}

// The capacity is the smallest multiple of sixteen that holds the length plus the terminating
// zero. Length 15 needs 16 bytes and gets 16, length 16 needs 17 and gets 32, and length 100 needs
// 101 and gets 112.
TEST(KqStringStorage, CapacityIsLengthPlusOneRoundedToSixteen) {
    const struct {
        int length;
        int capacity;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}, {100, 112}};
    for (const auto& c : cases) {
        kqString s;
        s.resize(c.length, 'x');
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.capacity, c.capacity) << "length " << c.length;
        EXPECT_TRUE(tailIsZero(s));
    }
}

// s starts with 15 characters in a 16-byte buffer. One more character needs 17 bytes and moves it
// to 32, and assigning a 3-character text brings it back to the 16-byte class.
TEST(KqStringStorage, BuffersGrowAndShrinkByClass) {
    kqString s("123456789012345");
    EXPECT_EQ(s.capacity, 16);
    s << 'x';
    EXPECT_EQ(s.capacity, 32);
    EXPECT_STREQ(s.data, "123456789012345x");
    s = "abc";
    EXPECT_EQ(s.capacity, 16);
    EXPECT_EQ(s.length, 3);
    EXPECT_TRUE(tailIsZero(s));
}

// "abcdefghij" and "xy" both fit the 16-byte class, so the buffer pointer must stay the same. The
// eight old characters past "xy" must be zeroed.
TEST(KqStringStorage, SameClassAssignKeepsBufferAndZeroesTail) {
    kqString s("abcdefghij");
    const char* buffer = s.data;
    s = "xy";
    EXPECT_EQ(s.data, buffer);
    EXPECT_STREQ(s.data, "xy");
    EXPECT_TRUE(tailIsZero(s));
}

// In both assignments the source overlaps the target, its own data or a pointer into it, so the
// text must survive being copied onto itself.
TEST(KqStringStorage, AliasedAssignmentsKeepTheText) {
    kqString s("hello world");
    s = s;
    EXPECT_STREQ(s.data, "hello world");
    s.assign(s.data + 6);
    EXPECT_STREQ(s.data, "world");
    EXPECT_EQ(s.length, 5);
}

// Appending a string to itself reads from the buffer being grown. The 15-character text needs 31
// bytes and moves to the 32-byte class, and the copied half must still be the original text.
TEST(KqStringStorage, AppendingATextToItselfDoublesIt) {
    kqString s("ab");
    s += s;
    EXPECT_STREQ(s.data, "abab");
    kqString longer("123456789012345");
    longer << longer;
    EXPECT_EQ(longer.length, 30);
    EXPECT_EQ(longer.capacity, 32);
    EXPECT_STREQ(longer.data, "123456789012345123456789012345");
}

// Shrinking from 20 characters to 3 drops the capacity from 32 to 16 and zeroes the tail. Growing
// again pads with the given character.
TEST(KqStringStorage, ResizeTruncatesAndPads) {
    kqString s("abcdefghijklmnopqrst");
    s.resize(3, ' ');
    EXPECT_STREQ(s.data, "abc");
    EXPECT_EQ(s.capacity, 16);
    EXPECT_TRUE(tailIsZero(s));
    s.resize(6, '.');
    EXPECT_STREQ(s.data, "abc...");
    kqString empty;
    empty.resize(4, ' ');
    EXPECT_STREQ(empty.data, "    ");
}

// Reading "x1F" into an int sets the source's error flag, as in the Integers cases. A copy starts
// with the flag clear and its own buffer, so appending to it leaves the source unchanged.
TEST(KqStringStorage, CopiesAreDeepAndStartWithoutError) {
    kqString source("x1F");
    int value = 0;
    value << source;
    ASSERT_TRUE(source.error);
    kqString copy(source);
    EXPECT_FALSE(copy.error);
    EXPECT_NE(copy.data, source.data);
    copy << "!";
    EXPECT_STREQ(source.data, "x1F");
    EXPECT_STREQ((source + kqString("y")).data, "x1Fy");
}

// The expected text shows the formats: 12345.6 becomes "1.23e+04" with three significant digits,
// bools become "yes" and "no", and a null char pointer adds nothing.
TEST(KqStringAppend, FormatsEachType) {
    kqString s;
    s << 42 << ' ' << -7LL << ' ' << 18446744073709551615ULL << ' ' << 12345.6 << ' ' << 0.5f << ' '
      << true << ' ' << false << ' ' << static_cast<const char*>(nullptr) << "end";
    EXPECT_STREQ(s.data, "42 -7 18446744073709551615 1.23e+04 0.5 yes no end");
}

// A null address prints as "NULL". With 4-byte pointers, an address with its top bit set prints
// sign-extended to 64 bits.
TEST(KqStringAppend, AddressesAreUpperCaseHex) {
    kqString null;
    null << static_cast<const void*>(nullptr);
    EXPECT_STREQ(null.data, "NULL");
    kqString address;
    address << reinterpret_cast<const void*>(static_cast<uintptr_t>(0x1000ab0));
    EXPECT_STREQ(address.data, "1000AB0");
    if (sizeof(void*) == 4) {
        kqString high;
        high << reinterpret_cast<const void*>(static_cast<uintptr_t>(0x80001000u));
        EXPECT_STREQ(high.data, "FFFFFFFF80001000");
    }
}

// value starts at 99 in every case, so an expected 99 means the target was left untouched. "x1F"
// and the 11-digit number set error and keep 99, while empty or blank text keeps 99 without error.
// "12abc" gives 12, a leading "0x" or "0X" reads hexadecimal, and "-0x10" or a bare "0x" give 0
// without error.
TEST(KqStringRead, Integers) {
    const struct {
        const char* text;
        int expected;
        bool error;
    } cases[] = {
        {"0x1F", 31, false},  {"0X1f", 31, false}, {"x1F", 99, true},         {"", 99, false},
        {"12abc", 12, false}, {"   ", 99, false},  {" 0x10", 16, false},      {"-0x10", 0, false},
        {"0x", 0, false},     {"-17", -17, false}, {"12345678901", 99, true},
    };
    for (const auto& c : cases) {
        kqString text(c.text);
        int value = 99;
        value << text;
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(text.error, c.error) << '"' << c.text << '"';
    }
}

// Values wider than 32 bits read whole into the 64-bit types, and an address reads from
// hexadecimal into a pointer.
TEST(KqStringRead, SixtyFourBitAndAddresses) {
    kqString big("9000000000");
    long long value = 0;
    value << big;
    EXPECT_EQ(value, 9000000000LL);
    kqString hex("0xFFFFFFFFFF");
    unsigned long long wide = 0;
    wide << hex;
    EXPECT_EQ(wide, 0xFFFFFFFFFFULL);
    kqString address("0x1000");
    void* pointer = nullptr;
    pointer << address;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 0x1000u);
}

// Leading blanks are skipped and text after the number is ignored without error. A text with no
// number sets error and leaves the float at its earlier 1.0.
TEST(KqStringRead, FloatingPoint) {
    kqString text(" 2.5e3xyz");
    double value = 0;
    value << text;
    EXPECT_DOUBLE_EQ(value, 2500.0);
    EXPECT_FALSE(text.error);
    kqString bad("abc");
    float narrow = 1.0f;
    narrow << bad;
    EXPECT_TRUE(bad.error);
    EXPECT_FLOAT_EQ(narrow, 1.0f);
}

// Each target starts as the opposite of its expected answer, so every case shows what was written.
// "yellow" gives true and "nonsense" false without error, while "2", "10", "on" and the empty text
// set error and give false.
TEST(KqStringRead, YesNoAnswers) {
    const struct {
        const char* text;
        bool expected;
        bool error;
    } cases[] = {
        {"Yes", true, false},    {" TRUE ", true, false},    {"1", true, false},
        {"yellow", true, false}, {"No", false, false},       {"false", false, false},
        {"0", false, false},     {"nonsense", false, false}, {"2", false, true},
        {"10", false, true},     {"on", false, true},        {"", false, true},
    };
    for (const auto& c : cases) {
        kqString text(c.text);
        bool value = !c.expected;
        value << text;
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(text.error, c.error) << '"' << c.text << '"';
    }
}

// compare returns the length difference when one text begins the other, so "ab" against "abcd"
// gives -2. Otherwise it returns -1 or 1 from the first differing character, compared as signed,
// so 0x80 sorts before 'a'.
TEST(KqStringCompare, CompareGivesSignOrLengthDifference) {
    EXPECT_EQ(kqString("ab").compare("abcd"), -2);
    EXPECT_EQ(kqString("abcd").compare("ab"), 2);
    EXPECT_EQ(kqString("abc").compare("abd"), -1);
    EXPECT_EQ(kqString("b").compare("a"), 1);
    EXPECT_EQ(kqString("\x80").compare("a"), -1); // signed characters
    EXPECT_EQ(kqString("same").compare("same"), 0);
    EXPECT_TRUE(kqString("same") == kqString("same"));
}

// A start of -1 or past the end gives npos. An empty pattern matches at the start position for
// find and at the length, 5 here, for rfind.
TEST(KqStringCompare, FindAndRfind) {
    const kqString text("a/b/c");
    EXPECT_EQ(text.find("/"), 1);
    EXPECT_EQ(text.find('/', 2), 3);
    EXPECT_EQ(text.find("", 2), 2);
    EXPECT_EQ(text.find("x"), kqString::npos);
    EXPECT_EQ(text.find("a", 6), kqString::npos);
    EXPECT_EQ(text.find("a", -1), kqString::npos);
    EXPECT_TRUE(text.found("b/c"));
    EXPECT_TRUE(text.beginsWith("a/b"));
    EXPECT_TRUE(text.beginsWith(""));
    EXPECT_FALSE(text.beginsWith("a/b/c/d"));
    EXPECT_FALSE(text.beginsWith("b"));
    EXPECT_EQ(text.rfind("/"), 3);
    EXPECT_EQ(text.rfind(""), 5);
    EXPECT_EQ(text.rfind("a/b/c/d"), kqString::npos);
}

// substr gives an empty string for a start that is negative or at or past the end, and stops a
// count that runs past the end. trim here removes only leading whitespace, so the trailing " \n"
// stays. toLower leaves the byte 0xC9 as it was.
TEST(KqStringPieces, SubstrTrimAndLower) {
    const kqString text("abcdef");
    EXPECT_STREQ(text.substr(2).data, "cdef");
    EXPECT_STREQ(text.substr(6).data, "");
    EXPECT_STREQ(text.substr(7).data, "");
    EXPECT_STREQ(text.substr(-1).data, "");
    EXPECT_STREQ(text.substr(1, 3).data, "bcd");
    EXPECT_STREQ(text.substr(4, 10).data, "ef");
    EXPECT_STREQ(text.substr(1, 0).data, "");

    kqString padded(" \t\rword \n");
    padded.trim();
    EXPECT_STREQ(padded.data, "word \n");
    kqString blanks("  \t ");
    blanks.trim();
    EXPECT_EQ(blanks.length, 0);

    EXPECT_STREQ(kqString("MiXeD\xC9").toLower().data, "mixed\xC9");
}

// The directory part ends after the last '/' or '\', whichever comes later. The title drops only
// the last extension, so "a.tar.gz" gives "a.tar" and ".bashrc" gives an empty title.
TEST(KqStringPieces, FileNameParts) {
    const struct {
        const char* path;
        const char* dir;
        const char* name;
        const char* title;
    } cases[] = {
        {"a/b/c", "a/b/", "c", "c"},
        {"dir\\sub/name.ext", "dir\\sub/", "name.ext", "name"},
        {"dir/sub\\a.tar.gz", "dir/sub\\", "a.tar.gz", "a.tar"},
        {".bashrc", "", ".bashrc", ""},
        {"plain", "", "plain", "plain"},
    };
    for (const auto& c : cases) {
        const kqString path(c.path);
        EXPECT_STREQ(path.getFileDir().data, c.dir) << c.path;
        EXPECT_STREQ(path.getFileName().data, c.name) << c.path;
        EXPECT_STREQ(path.getFileTitle().data, c.title) << c.path;
    }
    EXPECT_STREQ(kqString::prefixI64(), "L");
}

// With a quote among the separators, a quoted word keeps other separators, a doubled quote inside
// stands for one, an unclosed quote runs to the end, and an empty quoted word is dropped. Runs of
// plain separators make no empty words, and the mebibyte words must come back whole.
TEST(KqParseSplit, PlainAndQuoteModes) {
    const std::string mebibyte(1 << 20, 'm'); // a word far longer than any buffer of the splitter
    const struct {
        std::string text;
        const char* separators;
        std::vector<std::string> expected;
    } cases[] = {
        {"a;;b ;c", ";", {"a", "b ", "c"}},
        {"  lead and trail  ", " ", {"lead", "and", "trail"}},
        {"", " ", {}},
        {"say \"a b\" c", " \"", {"say", "a b", "c"}},
        {"\"He said \"\"hi\"\"\"", " \"", {"He said \"hi\""}},
        {"\"\"\"\"", " \"", {"\""}},
        {"x \"open to the end", " \"", {"x", "open to the end"}},
        {"a \"\" b", " \"", {"a", "b"}},
        {"abc\"d e\"", " \"", {"abc", "d e"}},
        {"\"a b\"c", " \"", {"a b", "c"}},
        {"k;\"v;w\";z", ";\"", {"k", "v;w", "z"}},
        {"\"" + mebibyte + " \"\"q\"\"\" " + mebibyte, " \"", {mebibyte + " \"q\"", mebibyte}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        kqStringList list;
        const int count = kqString(c.text.c_str()).parse(list, c.separators);
        EXPECT_EQ(words(list), c.expected);
        EXPECT_EQ(count, static_cast<int>(c.expected.size()));
    }
}

// Both forms return the count of all words: 3 for "name=value=extra", though only two are stored.
// Targets that get no word are emptied.
TEST(KqParseSplit, PairAndTripleFormsCountEveryWord) {
    kqString a("old"), b("old"), c("old");
    EXPECT_EQ(kqString("name=value=extra").parse(a, b, "="), 3);
    EXPECT_STREQ(a.data, "name");
    EXPECT_STREQ(b.data, "value");
    EXPECT_EQ(kqString("one").parse(a, b, c, ";"), 1);
    EXPECT_STREQ(a.data, "one");
    EXPECT_STREQ(b.data, "");
    EXPECT_STREQ(c.data, "");
}

TEST(KqParseSplit, ParseEmptiesTheListFirst) {
    kqStringList list;
    kqString("a b").parse(list, " ");
    kqString("c").parse(list, " ");
    EXPECT_EQ(words(list), std::vector<std::string>{"c"});
}

// Each value is paired with the name at the same index: 1 with A, 2 with B, 4 with C.
class KqStringTables : public ::testing::Test {
protected:
    const int values[3] = {1, 2, 4};
    const kqString names[3] = {"A", "B", "C"};
};

// 5 is 1|4 and names A and C. 8 matches no entry and 0 sets no bit, so both come back as numbers.
TEST_F(KqStringTables, FlagString) {
    EXPECT_STREQ(kqString::flagString(5, values, names, 3).data, "A|C");
    EXPECT_STREQ(kqString::flagString(8, values, names, 3).data, "8");
    EXPECT_STREQ(kqString::flagString(0, values, names, 3).data, "0");
}

// "a, c" matches names regardless of case and gives 1|4 = 5. In "a, x" the known word still adds
// 1, while the unknown word sets error.
TEST_F(KqStringTables, FlagValueCountsEveryWordThatSelects) {
    kqString good("a, c");
    EXPECT_EQ(kqString::flagValue(good, values, names, 3, 0), 5);
    EXPECT_FALSE(good.error);
    kqString bad("a, x");
    EXPECT_EQ(kqString::flagValue(bad, values, names, 3, 0), 1);
    EXPECT_TRUE(bad.error);
}

// An empty text selects the first value, 1, without error. An unknown name gives the default 0
// with error, as does any name when the table has no entries.
TEST_F(KqStringTables, EnumStringAndValue) {
    EXPECT_STREQ(kqString::enumString(2, values, names, 3).data, "B");
    EXPECT_STREQ(kqString::enumString(3, values, names, 3).data, "3");
    kqString empty("");
    EXPECT_EQ(kqString::enumValue(empty, values, names, 3, 0), 1);
    EXPECT_FALSE(empty.error);
    kqString missing("z");
    EXPECT_EQ(kqString::enumValue(missing, values, names, 3, 0), 0);
    EXPECT_TRUE(missing.error);
    kqString none("a");
    EXPECT_EQ(kqString::enumValue(none, values, names, 0, 0), 0);
    EXPECT_TRUE(none.error);
}

// A word selects an entry when it begins the name, case ignored, either after the name's first two
// characters or from its start. The first entry that matches gives the value: "MMX" also begins
// "MMXext" but gives 2.
TEST(KqStringSelect, SkippedPrefixOrWholeNameInOnePass) {
    const int values[] = {1, 2, 3};
    const kqString names[] = {"mmSSE", "mmMMX", "MMXext"};
    const struct {
        const char* word;
        int value;
    } cases[] = {{"sse", 1}, {"MMX", 2}, {"mmx", 2}, {"mmxe", 3}, {"mms", 1}};
    for (const auto& c : cases) {
        kqString word(c.word);
        EXPECT_EQ(kqString::enumValue(word, values, names, 3, 2), c.value) << c.word;
        EXPECT_FALSE(word.error) << c.word;
    }
}

// start stores the current calendar time in startTime, returns it and leaves stopTime at 0.
TEST(KqDateStart, StoresAndReturnsTheCalendarTime) {
    kqDate date;
    const time_t before = time(nullptr);
    const time_t started = date.start();
    EXPECT_EQ(started, date.startTime);
    EXPECT_GE(started, before);
    EXPECT_EQ(date.stopTime, 0);
}

} // namespace
