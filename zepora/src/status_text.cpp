/*
 * Maps a status code to a fixed English message by scanning a constant table; any code the table
 * lacks gets a generic text.
 */
#include "zepcore.h"

namespace {

struct StatusText {
    ZepStatus status;
    const char* text;
};

// Scanned in order and the first match wins, so a status left out of this table reads as unknown.
constexpr StatusText kStatusTexts[] = {
    {zepStsNoErr, "No error"},
    {zepStsNullPtrErr, "Null pointer argument"},
    {zepStsSizeErr, "Negative length"},
    {zepStsBitOffsetErr, "Bit offset outside 0..7"},
    {zepStsPolyErr, "Polynomial degree outside 1..32"},
    {zepStsInitErr, "Initial value wider than the polynomial degree"},
    {zepStsCpuFeatureErr, "Feature not supported by the processor"},
    {zepStsNumThreadsErr, "Number of threads below 1"},
    {zepStsCacheInfoErr, "Cache size not available"},
};

} // namespace

// Every returned text is a string literal with static lifetime.
extern "C" const char* zepGetStatusString(ZepStatus status) {
    for (const StatusText& entry : kStatusTexts)
        if (entry.status == status)
            return entry.text;
    return "Unknown status";
}
