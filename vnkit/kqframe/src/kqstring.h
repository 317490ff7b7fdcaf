/*
 * Declares the text type with its buffer, length and error flag public, so callers read them
 * directly. It also declares the free << overloads that append a value to a text or read one back
 * out, and the word splitter that works over its own copy of a text. A read sets or clears the
 * text's error flag instead of throwing, so a caller checks the flag after each read.
 */
#pragma once
// kqString, the one text type: it holds text, formats numbers into it and reads values back,
// reporting a failed read through its error flag. kqParse splits texts into words.
#include "kqlist.h"

#include <ctime>

class kqString {
public:
    // Returned by every failed search; getFileName relies on it being -1.
    static constexpr int npos = -1;

    // Holds length characters followed by zero bytes up to capacity.
    char* data;
    int length;
    // A multiple of 16, and above length once constructed.
    int capacity;
    bool error; // the last read from this text converted nothing

    kqString();
    kqString(const char* text);
    kqString(const kqString& other);
    kqString& operator=(const kqString& other);
    kqString& operator=(const char* text);
    virtual ~kqString();

    // Meant for fresh storage only, since it drops data without releasing it.
    void init();
    void free();
    // Discards the contents; callers that keep text copy it out first.
    void allocate(int n);
    void assign(const char* text);
    void assign(const kqString& other);
    void assign(char c);
    void growBy(int n);
    void resize(int n, char fill);

    kqString& operator+=(const kqString& other);
    kqString operator+(const kqString& other) const;

    // Not null once constructed.
    const char* c_str() const { return data; }

    bool operator==(const kqString& other) const;
    bool operator!=(const kqString& other) const { return !(*this == other); }
    int compare(const kqString& other) const;
    int find(const kqString& needle, int start = 0) const;
    int find(char needle, int start = 0) const;
    int find(const char* needle, int start = 0) const;
    bool found(const kqString& needle) const;
    bool beginsWith(const kqString& prefix) const;
    int rfind(const kqString& needle) const;

    kqString substr(int pos) const;
    kqString substr(int pos, int n) const;
    void trim();
    kqString toLower() const;
    kqString getFileDir() const;
    kqString getFileName() const;
    kqString getFileTitle() const;
    static const char* prefixI64();

    // Each returns the number of words found, even when fewer targets are filled.
    int parse(kqList<kqString>& words, const kqString& separators) const;
    int parse(kqString& a, kqString& b, const kqString& separators) const;
    int parse(kqString& a, kqString& b, kqString& c, const kqString& separators) const;

    // values and names are parallel arrays of n entries each.
    static kqString flagString(int value, const int values[], const kqString names[], int n);
    static int flagValue(kqString& text, const int values[], const kqString names[], int n,
                         int skip);
    static kqString enumString(int value, const int values[], const kqString names[], int n);
    static int enumValue(kqString& text, const int values[], const kqString names[], int n,
                         int skip);

private:
    void assignBytes(const char* bytes, int n);
    int lastSeparator() const;
};

using kqStringList = kqList<kqString>;

kqString& operator<<(kqString& s, const kqString& text);
kqString& operator<<(kqString& s, const char* text);
kqString& operator<<(kqString& s, char c);
kqString& operator<<(kqString& s, int value);
kqString& operator<<(kqString& s, long long value);
kqString& operator<<(kqString& s, unsigned long long value);
kqString& operator<<(kqString& s, double value);
kqString& operator<<(kqString& s, float value);
kqString& operator<<(kqString& s, bool value);
kqString& operator<<(kqString& s, const void* address);

int& operator<<(int& target, kqString& text);
long long& operator<<(long long& target, kqString& text);
unsigned long long& operator<<(unsigned long long& target, kqString& text);
void*& operator<<(void*& target, kqString& text);
double& operator<<(double& target, kqString& text);
float& operator<<(float& target, kqString& text);
bool& operator<<(bool& target, kqString& text);

// Holds its own copy of the text and a cursor; initParse resets the cursor, so each parse starts
// over.
class kqParse {
public:
    kqString text;
    kqString separators;
    int position;
    // Set when the separator set contained '"'.
    bool quoted;

    explicit kqParse(const kqString& text);

    void initParse(const kqString& separators);
    bool nextWord(kqString& word);
    bool nextWord_quote(kqString& word);
    bool isSeparator(int index) const;

    int parse(kqStringList& words, const kqString& separators);
    int parse(kqString& a, kqString& b, const kqString& separators);
    int parse(kqString& a, kqString& b, kqString& c, const kqString& separators);

private:
    void skipSeparators();
    // The end is by length, not by a zero byte.
    bool atEnd() const { return position >= text.length; }
};

// The start and stop of a run or a test, as calendar times.
struct kqDate {
    time_t startTime = 0;
    time_t stopTime = 0;
    time_t start();
};

// Name tables that every unit carries its own copy of, as the library's headers define them.
static const kqString RndStr[] = {"zero", "near", "finan", "accur"};
static const kqString HintStr[] = {"none", "fast", "accurate"};
static const kqString CmpStr[] = {"LT", "LE", "EQ", "GE", "GT"};
static const kqString FlagStr[] = {"divFwdByN", "divInvByN", "divBySqrtN", "nodivByAny"};
