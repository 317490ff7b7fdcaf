// Number, yes/no and name reads, and the word splitter, on arbitrary text; lines read back
// from a file of arbitrary bytes.
#include "fuzz_input.h"
#include "kqstream.h"
#include "kqstring.h"

#include <string>
#include <vector>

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

// A line of a file and where it ends, its line end included.
struct Line {
    std::string text;
    size_t end;
};

// The lines of a file as the reader must give them: each ends at a line feed, at a carriage
// return and line feed (the carriage return stays in the line) or at a lone carriage return,
// and is cut at its first NUL.
std::vector<Line> linesOf(const std::string& content) {
    std::vector<Line> lines;
    std::string line;
    const auto end = [&](size_t at) {
        lines.push_back({line.c_str(), at});
        line.clear();
    };
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\n') {
            end(i + 1);
        } else if (c == '\r') {
            if (i + 1 < content.size() && content[i + 1] == '\n') {
                line += c;
                ++i;
            }
            end(i + 1);
        } else {
            line += c;
        }
    }
    const char last = content.empty() ? '\n' : content.back();
    if (last != '\n' && last != '\r')
        end(content.size());
    return lines;
}

// Each line read is its line of the file, and no line comes back that the file does not hold.
// Within a size limit come the lines that end within it; the reading of a longer file then
// fails, and the end of a file within the limit is no failed read.
void readLinesWithin(const std::string& path, const std::string& content, size_t limit) {
    i_stream in(path.c_str(), kIosRead | kIosUnresolved, false, limit);
    kqString line;
    for (const Line& expected : linesOf(content))
        if (expected.end <= limit)
            require(in.getline(line) && expected.text == line.data);
    require(!in.getline(line) && in.readFailed() == (content.size() > limit));
}

// The file under the limit of every file read, and under one the input's first byte places
// between none and the file's length. A byte 0x02 stands for a long run of text.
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
    readLinesWithin(path, content, kMaxFileSize);
    readLinesWithin(path, content, size > 0 ? content.size() * data[0] / 255 : 0);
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
