// Ini files of arbitrary bytes: reading never fails on content, and the file written back from
// memory reads back to the same file (a second write-back is byte-identical to the first).
#include "fuzz_input.h"
#include "kqinifile.h"

#include <fstream>
#include <iterator>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratchFile("ini", data, size);
    const std::string first = writeBack(path);
    require(writeBack(path) == first);
    std::remove(path.c_str());
    return 0;
}
