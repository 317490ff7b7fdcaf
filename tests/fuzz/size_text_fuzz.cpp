// Size texts of arbitrary bytes ("WIDTHxHEIGHT"). A text that is not read leaves the size as it
// was; one that is read gives a size whose own text reads back to the same size.
#include "fuzz_input.h"
#include "zpdefault.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqString text = asText(data, size).c_str();
    constexpr ZepiSize kUntouched{-7, -9};
    ZepiSize read = kUntouched;
    read << text;
    if (text.error) {
        require(read == kUntouched);
        return 0;
    }
    kqString written;
    written << read;
    ZepiSize again = kUntouched;
    again << written;
    require(!written.error && again == read);
    return 0;
}
