// Command texts and response files of arbitrary bytes become keys without a crash; every key
// read is a key character with the argument its words gave.
#include "fuzz_input.h"
#include "kqcmdline.h"

namespace {

void requireWellFormed(const kqCommandList& keys) {
    for (const kqCommandKey& key : keys)
        require(key.key != '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqCommandList fromText;
    fromText.setArgs(asText(data, size).c_str());
    requireWellFormed(fromText);

    const std::string path = scratchFile("rsp", data, size);
    kqCommandList fromFile;
    require(fromFile.insertFromFile(path.c_str(), fromFile.sentinel));
    requireWellFormed(fromFile);
    std::remove(path.c_str());
    return 0;
}
