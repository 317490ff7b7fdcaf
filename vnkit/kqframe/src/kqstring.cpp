/*
 * Implements kqString as a heap buffer with data, length and capacity fields that keeps a zero
 * byte after the text: allocate zero-fills a buffer rounded up to 16 bytes, and assign, growBy,
 * resize and operator+= all go through it. Where the source could lie in the old buffer, those
 * methods first copy it into a std::string. The appending << overloads format numbers with
 * snprintf. The reading << overloads take a value out of a text and report failure through its
 * error flag instead of throwing. kqParse splits a text into words on a separator set, with
 * optional double-quoted words, and the flag and enum helpers use those words to map names to
 * values and back.
 */
#include "kqstring.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>

namespace {

// The buffer for n characters: n + 1 bytes rounded up to a multiple of 16.
int capacityFor(int n) {
    // The guard keeps n + 16 from overflowing int.
    if (n > INT_MAX - 16)
        throw std::bad_alloc();
    // Example: n = 15 gives (31 / 16) * 16 = 16, just room for 15 characters and the terminator; n
    // = 16 gives 32.
    return ((n + 16) / 16) * 16;
}

// Numbers are formatted through a 32-byte scratch buffer, so no number text exceeds 31 chars.
template <typename... Args>
kqString& appendFormatted(kqString& s, const char* format, Args... args) {
    char scratch[32];
    std::snprintf(scratch, sizeof scratch, format, args...);
    // The cast selects the const char* overload of <<, which appends through operator+=.
    return s << static_cast<const char*>(scratch);
}

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The first character that is not white space, where the formatted scan starts converting.
const char* firstNonSpace(const char* text) {
    // The cast to unsigned char is needed because isspace is undefined for negative char values.
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// A leading "0x" or "0X" (after white space) selects hexadecimal, as the formatted scan's
// %x does; anything else is read as decimal.
bool isHexText(const char* text) {
    // Reading text[1] stays in bounds: text[0] is '0' and not the terminator, so at least one more
    // byte follows.
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Reads an integer as the formatted scan would: white space only converts nothing without an
// error; text the scan cannot start on is an error; a value outside the target's range is an
// error too (the scan would store garbage), and the target keeps its value.
template <typename T>
T& readInteger(T& target, kqString& text) {
    const char* start = firstNonSpace(text.data);
    text.error = false;
    if (*start == '\0')
        return target;
    const bool hex = isHexText(start);
    using Unsigned = typename std::make_unsigned<T>::type;
    char* end = nullptr;
    // strtoll and strtoull only set errno on overflow and never clear it, so it is zeroed before
    // the call.
    errno = 0;
    unsigned long long raw = 0;
    bool inRange = true;
    // For signed targets, hex text is read unsigned and only has to fit the unsigned type of the
    // same width, so "0xFFFFFFFF" into an int passes and is stored by the final static_cast.
    // Decimal text is read signed and checked against T's own range.
    if constexpr (std::is_signed<T>::value) {
        if (hex) {
            raw = std::strtoull(start, &end, 16);
            inRange = raw <= std::numeric_limits<Unsigned>::max();
        } else {
            const long long value = std::strtoll(start, &end, 10);
            raw = static_cast<unsigned long long>(value);
            inRange =
                value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
        }
    } else {
        // Every unsigned use of this template in this file is unsigned long long, so strtoull's
        // ERANGE is the whole range check and inRange stays true.
        raw = std::strtoull(start, &end, hex ? 16 : 10);
    }
    // No characters were taken, e.g. "abc".
    if (end == start) {
        text.error = true;
        return target;
    }
    if (errno == ERANGE || !inRange) {
        text.error = true;
        return target;
    }
    target = static_cast<T>(raw);
    return target;
}

// An entry is selected when its name without the first skip characters begins with the word,
// or else when its whole name does; both sides compared lower-cased.
int selectEntry(const kqString& word, const kqString names[], int n, int skip) {
    // Example with skip 3 and the name "divFwdByN": "fwd" matches because "divfwdbyn" without its
    // first three characters begins with "fwd", and "div" matches through the whole name. The
    // first match in table order wins.
    const kqString lowerWord = word.toLower();
    for (int i = 0; i < n; ++i) {
        const kqString name = names[i].toLower();
        if (name.substr(skip).beginsWith(lowerWord) || name.beginsWith(lowerWord))
            return i;
    }
    return -1;
}

} // namespace

// Each constructor starts from init's null buffer, so assign always allocates. Even an empty text
// gets a zeroed 16-byte buffer, so data is not null after construction.
kqString::kqString() {
    init();
    assign("");
}

kqString::kqString(const char* text) {
    init();
    assign(text);
}

kqString::kqString(const kqString& other) {
    init();
    assign(other);
}

// Assigning a string to itself is safe: assignBytes copies a text that lies in the string's own
// storage before it reallocates.
// NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
kqString& kqString::operator=(const kqString& other) {
    assign(other);
    return *this;
}

kqString& kqString::operator=(const char* text) {
    assign(text);
    return *this;
}

kqString::~kqString() {
    free();
}

// Only for raw storage: it overwrites data without releasing it.
void kqString::init() {
    data = nullptr;
    length = 0;
    capacity = 0;
    error = false;
}

void kqString::free() {
    delete[] data;
    data = nullptr;
    length = 0;
    capacity = 0;
}

// Gives room for n characters, sets length to n and leaves every byte zero. The old contents are
// lost, so callers that keep text copy it out first. When the rounded size equals the current
// capacity, the buffer is zeroed and reused: shrinking from 20 to 17 characters keeps the 32-byte
// buffer.
void kqString::allocate(int n) {
    if (n < 0)
        n = 0;
    const int needed = capacityFor(n);
    if (needed == capacity && data != nullptr) {
        std::memset(data, 0, capacity);
    } else {
        // The new buffer is obtained before the old one is released, so a throwing new leaves the
        // old buffer in place.
        char* fresh = new char[needed]();
        delete[] data;
        data = fresh;
        capacity = needed;
    }
    length = n;
}

// Copies n bytes in; bytes that lie in this text's own buffer are saved first, because
// allocate may zero or release that buffer.
void kqString::assignBytes(const char* bytes, int n) {
    // The test uses capacity, not length, so any pointer into the buffer counts as lying inside
    // it.
    if (data != nullptr && bytes >= data && bytes < data + capacity) {
        const std::string saved(bytes, n);
        allocate(n);
        std::memcpy(data, saved.data(), n);
        return;
    }
    allocate(n);
    std::memcpy(data, bytes, n);
}

void kqString::assign(const char* text) {
    if (text == nullptr)
        text = "";
    const size_t n = std::strlen(text);
    // strlen's size_t can exceed int; such a text is reported as an allocation failure rather than
    // truncated.
    if (n > static_cast<size_t>(INT_MAX))
        throw std::bad_alloc();
    assignBytes(text, static_cast<int>(n));
}

void kqString::assign(const kqString& other) {
    assignBytes(other.data, other.length);
}

void kqString::assign(char c) {
    assignBytes(&c, 1);
}

// Strict < keeps one byte free for the terminator. With capacity 16 and length 10, n = 5 only
// moves length to 15, while n = 6 reallocates to 32 and copies the text back. The added bytes are
// zero either way.
void kqString::growBy(int n) {
    if (n <= 0)
        return;
    // Overflow guard for length + n.
    if (length > INT_MAX - n)
        throw std::bad_alloc();
    if (length + n < capacity) {
        length += n;
        return;
    }
    const std::string saved(data, length);
    allocate(length + n);
    std::memcpy(data, saved.data(), saved.size());
}

// Keeps the first min(n, length) characters and pads the rest with fill: "abc" resized to 5 with
// '-' gives "abc--", and resized to 2 gives "ab".
void kqString::resize(int n, char fill) {
    if (n < 0)
        n = 0;
    if (n == length)
        return;
    const std::string saved(data, n < length ? n : length);
    allocate(n);
    std::memcpy(data, saved.data(), saved.size());
    if (n > static_cast<int>(saved.size()))
        std::memset(data + saved.size(), fill, n - saved.size());
}

kqString& kqString::operator+=(const kqString& other) {
    const std::string source(other.data, other.length); // other may be this very text
    const int oldLength = length;
    // growBy may reallocate, so the bytes come from the saved std::string, and oldLength marks
    // where they go.
    growBy(static_cast<int>(source.size()));
    std::memcpy(data + oldLength, source.data(), source.size());
    return *this;
}

kqString kqString::operator+(const kqString& other) const {
    kqString result(*this);
    result += other;
    return result;
}

bool kqString::operator==(const kqString& other) const {
    // strcmp stops at the first zero byte of each buffer, so length takes no part in the
    // comparison.
    return std::strcmp(data, other.data) == 0;
}

// Compares bytes as signed chars, so bytes from 0x80 up sort before ASCII. When one text is a
// prefix of the other, the length difference is returned: "ab" against "abcd" gives -2.
int kqString::compare(const kqString& other) const {
    int i = 0;
    for (; i < length && i < other.length; ++i) {
        const signed char mine = static_cast<signed char>(data[i]);
        const signed char theirs = static_cast<signed char>(other.data[i]);
        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }
    return length - other.length;
}

// start may equal length, which searches the empty tail. An empty needle is found at start, since
// strstr returns its haystack for an empty needle.
int kqString::find(const kqString& needle, int start) const {
    if (start < 0 || start > length)
        return npos;
    const char* hit = std::strstr(data + start, needle.data);
    return hit == nullptr ? npos : static_cast<int>(hit - data);
}

int kqString::find(char needle, int start) const {
    kqString text;
    text.assign(needle);
    return find(text, start);
}

int kqString::find(const char* needle, int start) const {
    return find(kqString(needle), start);
}

bool kqString::found(const kqString& needle) const {
    return find(needle, 0) != npos;
}

bool kqString::beginsWith(const kqString& prefix) const {
    // Only prefix.length bytes are compared, so an empty prefix matches any text.
    return std::strncmp(data, prefix.data, prefix.length) == 0;
}

// Scans backwards from the last place the needle fits, so the rightmost match wins; an empty
// needle gives length.
int kqString::rfind(const kqString& needle) const {
    if (needle.length > length)
        return npos;
    for (int i = length - needle.length; i >= 0; --i)
        if (std::memcmp(data + i, needle.data, needle.length) == 0)
            return i;
    return npos;
}

kqString kqString::substr(int pos) const {
    // Passing length as n lets the clamp below cut it to what remains after pos.
    return substr(pos, length);
}

kqString kqString::substr(int pos, int n) const {
    kqString piece;
    // n below 1, a negative pos or pos past the end gives an empty text; pos equal to length also
    // ends empty, since n is clamped to 0.
    if (n < 1 || pos < 0 || pos > length)
        return piece;
    if (n > length - pos)
        n = length - pos;
    piece.assignBytes(data + pos, n);
    return piece;
}

// Strips spaces, tabs and carriage returns from both ends, but not newlines: " a b\r" becomes "a
// b". An all-blank text ends with first == last and becomes empty. The copy reads from this text's
// own buffer, which assignBytes allows.
void kqString::trim() {
    int first = 0;
    int last = length;
    while (first < last && isTrimmed(data[first]))
        ++first;
    while (last > first && isTrimmed(data[last - 1]))
        --last;
    if (first == 0 && last == length)
        return;
    assignBytes(data + first, last - first);
}

kqString kqString::toLower() const {
    kqString lower(*this);
    for (int i = 0; i < lower.length; ++i)
        lower.data[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
    return lower;
}

int kqString::lastSeparator() const {
    for (int i = length - 1; i >= 0; --i)
        if (data[i] == '/' || data[i] == '\\')
            return i;
    return npos;
}

kqString kqString::getFileDir() const {
    const int separator = lastSeparator();
    // The separator stays: "a/b/c.txt" gives "a/b/"; a text without one gives empty.
    return separator == npos ? kqString() : substr(0, separator + 1);
}

kqString kqString::getFileName() const {
    // With no separator, lastSeparator gives npos (-1), so substr(0) returns the whole text.
    return substr(lastSeparator() + 1);
}

kqString kqString::getFileTitle() const {
    const kqString name = getFileName();
    // Cuts at the last dot of the file name: "dir/x.tar.gz" gives "x.tar", and ".ini" gives empty
    // because substr(0, 0) is empty.
    const int dot = name.rfind(".");
    return dot == npos ? name : name.substr(0, dot);
}

const char* kqString::prefixI64() {
    return "L";
}

int kqString::parse(kqStringList& words, const kqString& separators) const {
    // Each parse runs on a temporary kqParse holding its own copy of this text.
    return kqParse(*this).parse(words, separators);
}

int kqString::parse(kqString& a, kqString& b, const kqString& separators) const {
    return kqParse(*this).parse(a, b, separators);
}

int kqString::parse(kqString& a, kqString& b, kqString& c, const kqString& separators) const {
    return kqParse(*this).parse(a, b, c, separators);
}

// Joins with '|' the names of every entry whose bits overlap value. With values {1, 2, 4} named
// {a, b, c}, value 5 gives "a|c". Bits no entry covers are not shown, and when no entry overlaps,
// the decimal value is written instead.
kqString kqString::flagString(int value, const int values[], const kqString names[], int n) {
    kqString joined;
    for (int i = 0; i < n; ++i) {
        if ((values[i] & value) == 0)
            continue;
        if (joined.length > 0)
            joined << '|';
        joined << names[i];
    }
    if (joined.length == 0)
        joined << value;
    return joined;
}

// Splits on '|', ',', ';' and space, matches each word through selectEntry and ORs the values. An
// unmatched word sets the error flag but the others still count: with the table above, "a|zz|c"
// gives 5 and an error. An empty text gives 0 without error.
int kqString::flagValue(kqString& text, const int values[], const kqString names[], int n,
                        int skip) {
    text.error = false;
    kqStringList words;
    text.parse(words, "|,; ");
    int result = 0;
    for (const kqString& word : words) {
        const int entry = selectEntry(word, names, n, skip);
        if (entry < 0)
            text.error = true;
        else
            result |= values[entry];
    }
    return result;
}

kqString kqString::enumString(int value, const int values[], const kqString names[], int n) {
    // The first entry with an equal value wins; an unknown value is written in decimal.
    for (int i = 0; i < n; ++i)
        if (values[i] == value)
            return names[i];
    kqString decimal;
    return decimal << value;
}

int kqString::enumValue(kqString& text, const int values[], const kqString names[], int n,
                        int skip) {
    // An empty table is an error with result 0.
    if (n < 1) {
        text.error = true;
        return 0;
    }
    text.error = false;
    // Unlike flagValue, the whole text is matched as one word, as given.
    const int entry = selectEntry(text, names, n, skip);
    if (entry >= 0)
        return values[entry];
    text.error = true;
    return 0;
}

kqString& operator<<(kqString& s, const kqString& text) {
    return s += text;
}

kqString& operator<<(kqString& s, const char* text) {
    if (text != nullptr)
        s += kqString(text);
    return s;
}

kqString& operator<<(kqString& s, char c) {
    // growBy leaves the new byte and the one after it zero, so writing c keeps the terminator.
    const int oldLength = s.length;
    s.growBy(1);
    s.data[oldLength] = c;
    return s;
}

kqString& operator<<(kqString& s, int value) {
    return appendFormatted(s, "%d", value);
}

kqString& operator<<(kqString& s, long long value) {
    return appendFormatted(s, "%lld", value);
}

kqString& operator<<(kqString& s, unsigned long long value) {
    return appendFormatted(s, "%llu", value);
}

kqString& operator<<(kqString& s, double value) {
    // Three significant digits: 3.14159 appends "3.14" and 12345.0 appends "1.23e+04".
    return appendFormatted(s, "%.3g", value);
}

kqString& operator<<(kqString& s, float value) {
    return s << static_cast<double>(value);
}

kqString& operator<<(kqString& s, bool value) {
    // These words are accepted back by the bool reader, which keys on their first letters.
    return s << (value ? "yes" : "no");
}

// The address is taken as a signed machine word, so on 32 bits a high address shows eight
// leading F digits.
kqString& operator<<(kqString& s, const void* address) {
    if (address == nullptr)
        return s << "NULL";
    const long long widened = reinterpret_cast<intptr_t>(address);
    // Upper-case hex without a 0x prefix.
    return appendFormatted(s, "%llX", static_cast<unsigned long long>(widened));
}

int& operator<<(int& target, kqString& text) {
    return readInteger(target, text);
}

long long& operator<<(long long& target, kqString& text) {
    return readInteger(target, text);
}

unsigned long long& operator<<(unsigned long long& target, kqString& text) {
    return readInteger(target, text);
}

void*& operator<<(void*& target, kqString& text) {
    // The current pointer is the fallback: on error or empty text readInteger leaves address
    // alone, so target comes back unchanged. Text without a 0x prefix is read as decimal.
    long long address = reinterpret_cast<intptr_t>(target);
    readInteger(address, text);
    // An address read from a text can only become a pointer through a cast.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    target = reinterpret_cast<void*>(static_cast<intptr_t>(address));
    return target;
}

double& operator<<(double& target, kqString& text) {
    // sscanf skips leading white space itself; the flag is set only when it returns 0.
    const int converted = std::sscanf(text.data, "%lf", &target);
    text.error = converted == 0;
    return target;
}

// Narrowed with saturation: a double beyond the float range becomes an infinity.
float& operator<<(float& target, kqString& text) {
    // Starts from the current value, so a failed read leaves target as it was. 1e39 becomes
    // +infinity, and values already infinite or NaN pass through the cast.
    double wide = target;
    wide << text;
    if (std::isfinite(wide) && std::fabs(wide) > std::numeric_limits<float>::max())
        target = wide > 0 ? std::numeric_limits<float>::infinity()
                          : -std::numeric_limits<float>::infinity();
    else
        target = static_cast<float>(wide);
    return target;
}

// Lower-cases and trims a copy, then keys on the first letter: "True", "yes" and "1" give true,
// while "false", "no" and "0" give false without error. Anything else, such as "maybe" or "10",
// gives false and sets the error flag. Only the flag of text changes.
bool& operator<<(bool& target, kqString& text) {
    target = false;
    text.error = false;
    kqString answer = text.toLower();
    answer.trim();
    if (answer.length == 0) {
        text.error = true;
        return target;
    }
    const char first = answer.data[0];
    if (first == 't' || first == 'y' || answer == "1")
        target = true;
    else if (!(first == 'f' || first == 'n' || answer == "0"))
        text.error = true;
    return target;
}

kqParse::kqParse(const kqString& text) : text(text), position(0), quoted(false) {}

// A '"' in the set is not a separator but switches on quoted words. position is reset, so one
// kqParse can parse again from the start.
void kqParse::initParse(const kqString& separatorSet) {
    separators = "";
    quoted = false;
    for (int i = 0; i < separatorSet.length; ++i) {
        if (separatorSet.data[i] == '"')
            quoted = true;
        else
            separators << separatorSet.data[i];
    }
    position = 0;
}

bool kqParse::isSeparator(int index) const {
    const char c = text.data[index];
    // The terminator never counts as a separator.
    return c != '\0' && std::memchr(separators.data, c, separators.length) != nullptr;
}

void kqParse::skipSeparators() {
    while (!atEnd() && isSeparator(position))
        ++position;
}

// Skips separators, then takes the run up to the next one: "  a,,b" with separators " ," yields
// "a", then "b", then false. Empty fields between adjacent separators are not returned.
bool kqParse::nextWord(kqString& word) {
    if (quoted)
        return nextWord_quote(word);
    word = "";
    skipSeparators();
    if (atEnd())
        return false;
    const int start = position;
    while (!atEnd() && !isSeparator(position))
        ++position;
    word = text.substr(start, position - start);
    return true;
}

// A quoted word is gathered in a buffer that doubles and assigned once: a kqString would be
// copied whole for every character.
bool kqParse::nextWord_quote(kqString& word) {
    // Loops so that an empty quoted word ("") is skipped rather than returned.
    for (;;) {
        word = "";
        skipSeparators();
        if (atEnd())
            return false;
        // An unquoted word also stops at a quote: 'ab"c d"' with a space separator gives "ab",
        // then "c d".
        if (text.data[position] != '"') {
            const int start = position;
            while (!atEnd() && !isSeparator(position) && text.data[position] != '"')
                ++position;
            word = text.substr(start, position - start);
            return true;
        }
        std::string quoted;
        for (++position; !atEnd(); ++position) {
            const char c = text.data[position];
            if (c != '"') {
                quoted += c;
            } else if (position + 1 < text.length && text.data[position + 1] == '"') {
                quoted += '"';
                ++position;
            } else {
                // A quote with no closing partner runs to the end of the text.
                ++position;
                break;
            }
        }
        word = quoted.c_str();
        if (word.length > 0)
            return true;
    }
}

int kqParse::parse(kqStringList& words, const kqString& separatorSet) {
    initParse(separatorSet);
    // Empties the list first, so it holds only this call's words; the return is how many were
    // found.
    words.erase(words.head, words.sentinel);
    kqString word;
    int count = 0;
    while (nextWord(word)) {
        words.insert(words.sentinel, word);
        ++count;
    }
    return count;
}

int kqParse::parse(kqString& a, kqString& b, const kqString& separatorSet) {
    kqString unused;
    return parse(a, b, unused, separatorSet);
}

// Fills a, b and c with the first three words and empties those that have none. The count covers
// all words, so "x y z w" returns 4 and w is dropped.
int kqParse::parse(kqString& a, kqString& b, kqString& c, const kqString& separatorSet) {
    kqStringList words;
    const int count = parse(words, separatorSet);
    kqString* targets[] = {&a, &b, &c};
    kqStringList::iterator node = words.head;
    for (kqString* target : targets) {
        *target = node != words.sentinel ? node->value : kqString();
        if (node != words.sentinel)
            node = node->next;
    }
    return count;
}

time_t kqDate::start() {
    // Only startTime is set here; stopTime is left to the caller.
    startTime = std::time(nullptr);
    return startTime;
}
