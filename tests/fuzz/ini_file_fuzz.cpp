// Ini files of arbitrary bytes: reading never fails on content, memory holds what the rewrite
// writes (the file written back reads back to the same sections and items), and a second
// write-back is byte-identical to the first. Every item is found by its key.
#include "fuzz_input.h"
#include "kqinifile.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string writeBack(const std::string& path) {
    kqIniFile ini;
    require(ini.open(path.c_str(), true));
    ini.read("Veltrum", "VectorLength", "32");
    ini.close();
    return contents(path);
}

// The sections of a written file: the writer puts each header on a line of its own, and a
// line that holds a '[' and a later ']' can only be a header.
std::vector<std::string> headers(const std::string& written) {
    std::vector<std::string> names;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.front() == '[' && line.back() == ']')
            names.push_back(line.substr(1, line.size() - 2));
    return names;
}

// The named sections with their items, as memory holds them.
std::string model(const kqIniFile& ini, const std::vector<std::string>& sections) {
    std::string out;
    for (const std::string& name : sections) {
        const kqValues* values = ini.getSectionValues(name.c_str());
        require(values != nullptr);
        out += "[" + name + "]";
        for (const kqValueItem* item : *values) {
            require(values->exist(item->key) == item); // keys are unique: each finds its item
            out += std::string(item->key.data) + "=" + item->value.data + "\n";
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratchFile("ini", data, size);
    kqIniFile read;
    require(read.open(path.c_str(), false));
    const std::string first = writeBack(path);
    kqIniFile reread;
    require(reread.open(path.c_str(), false));
    const std::vector<std::string> sections = headers(first);
    require(model(read, sections) == model(reread, sections));
    require(writeBack(path) == first);
    std::remove(path.c_str());
    return 0;
}
