// Number, yes/no and name reads, and the word splitter, on arbitrary text.
#include "fuzz_input.h"
#include "kqstring.h"

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all = asText(data, size);
    const size_t cut = all.find('\x01');
    const kqString text(all.substr(0, cut).c_str());
    const kqString separators(cut == std::string::npos ? " ;\"" : all.substr(cut + 1).c_str());
    readNumbers(text);
    readNames(text);
    split(text, separators);
    return 0;
}
