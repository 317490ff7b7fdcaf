// Signal-region texts of arbitrary bytes ("(WIDTH, HEIGHT)" and looser forms). A text is read
// exactly when it gives two sizes above 0, a size whose word is not a number is the one the
// region held, and a region read writes a text that reads back to the same region.
#include "fuzz_input.h"
#include "zpe.h"

namespace {

// The region read from the text into one that held start, and the text's error flag.
ZepsROI readInto(ZepsROI start, const std::string& source, bool& error) {
    kqString text = source.c_str();
    start << text;
    error = text.error;
    return start;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source = asText(data, size);
    bool error = false;
    const ZepsROI read = readInto({-7, -9}, source, error);
    require(error == (read.width <= 0 || read.height <= 0));
    // From another start a size differs only where it was kept from each start.
    bool otherError = false;
    const ZepsROI other = readInto({5, 6}, source, otherError);
    require(otherError == error);
    require(other.width == read.width || (read.width == -7 && other.width == 5));
    require(other.height == read.height || (read.height == -9 && other.height == 6));
    if (error)
        return 0;
    kqString written;
    written << read;
    bool writtenError = false;
    const ZepsROI again = readInto({-7, -9}, written.c_str(), writtenError);
    require(!writtenError && again.width == read.width && again.height == read.height);
    return 0;
}
