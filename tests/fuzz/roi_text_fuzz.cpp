// Signal-region texts of arbitrary bytes ("(WIDTH, HEIGHT)" and looser forms). A text is read
// exactly when it gives two sizes above 0, and a region read writes a text that reads back to
// the same region.
#include "fuzz_input.h"
#include "zpe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqString text = asText(data, size).c_str();
    ZepsROI read{-7, -9};
    read << text;
    require(text.error == (read.width <= 0 || read.height <= 0));
    if (text.error)
        return 0;
    kqString written;
    written << read;
    ZepsROI again{-7, -9};
    again << written;
    require(!written.error && again.width == read.width && again.height == read.height);
    return 0;
}
