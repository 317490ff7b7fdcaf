// Number, yes/no and name reads, and the word splitter, on arbitrary text; lines read back
// from a file of arbitrary bytes.
#include "fuzz_input.h"
#include "kqstream.h"
#include "kqstring.h"

#include <algorithm>

namespace {

// Longer than a 512-byte line buffer, so that short inputs make long lines too.
constexpr size_t kLongRun = 600;

void readNumbers(const kqString& source) {
    kqString text(source);
    int i = 0;
    i << text;
    long long ll = 0;
    ll << text;
    unsigned long long ull = 0;
    ull << text;
    double d = 0;
    d << text;
    float f = 0;
    f << text;
    bool b = false;
    b << text;
    void* p = nullptr;
    p << text;
}

void readNames(const kqString& source) {
    static const int values[] = {1, 2, 4, 8};
    static const kqString names[] = {"mmSSE", "mmSSE2", "AVX", "x"};
    kqString text(source);
    kqString::flagValue(text, values, names, 4, 2);
    kqString::enumValue(text, values, names, 4, 2);
}

// Every word is a non-empty piece of the text; the pair form counts the same words.
void split(const kqString& source, const kqString& separators) {
    kqStringList words;
    const int count = source.parse(words, separators);
    int seen = 0;
    for (const kqString& word : words) {
        require(word.length > 0);
        ++seen;
    }
    require(seen == count);
    kqString a, b;
    require(source.parse(a, b, separators) == count);
}

// Each line read is its line of the file without the line feed, cut at its first NUL, and no
// line comes back that the file does not hold. A byte 0x02 stands for a long run of text.
void readLines(const uint8_t* data, size_t size) {
    std::string content;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x02)
            content.append(kLongRun, 'r');
        else
            content += static_cast<char>(data[i]);
    }
    const std::string path =
        scratchFile("lines", reinterpret_cast<const uint8_t*>(content.data()), content.size());
    i_stream in(path.c_str(), kIosRead | kIosUnresolved, false);
    kqString line;
    for (size_t start = 0; start < content.size();) {
        const size_t end = std::min(content.find('\n', start), content.size());
        const std::string cut = content.substr(start, end - start).c_str();
        require(in.getline(line) && cut == line.data);
        start = end + 1;
    }
    require(!in.getline(line));
    std::remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all = asText(data, size);
    const size_t cut = all.find('\x01');
    const kqString text(all.substr(0, cut).c_str());
    const kqString separators(cut == std::string::npos ? " ;\"" : all.substr(cut + 1).c_str());
    readNumbers(text);
    readNames(text);
    split(text, separators);
    readLines(data, size);
    return 0;
}
