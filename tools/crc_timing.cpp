// Clocks per element of the nine stand-in CRCs as the timing tool's auto method measures them,
// at the harness's six lengths (elements are bits for the bit-input forms, bytes otherwise).
// The tool times each function through its own loops over one call, with the tick-counter pair
// the harness's library binding chooses. One line per measurement:
//   function length clocks-per-call clocks-per-element comment result
#include "kqentrypoints.h"
#include "kqtool.h"
#include "measured_crcs.h"
#include "zpe.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The call arguments of the function being measured, as a test unit keeps them.
const unsigned char* src = nullptr;
int len = 0;
unsigned char dst[16];

// The callback of one measured CRC: with the table's entry known when it is compiled, it calls
// the library function directly, as a test unit's callback does.
template <std::size_t crc>
int timedCall() {
    return kMeasuredCrcs[crc].call(src, len, dst);
}

template <std::size_t... crc>
constexpr std::array<kqCallFunc, sizeof...(crc)> timedCalls(std::index_sequence<crc...>) {
    return {timedCall<crc>...};
}

// Indexed like kMeasuredCrcs.
constexpr auto kTimedCalls = timedCalls(std::make_index_sequence<std::size(kMeasuredCrcs)>());

// A fixed byte pattern: the table code's speed does not depend on the data's values.
std::vector<unsigned char> patternBytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 167 + 13);
    return bytes;
}

} // namespace

int main() {
    zpSetZepEnvironment();
    std::printf("# function length clocks/call clocks/element comment result\n");
    for (std::size_t crc = 0; crc < std::size(kMeasuredCrcs); ++crc)
        for (int length : kVectorLengths) {
            const std::vector<unsigned char> data =
                patternBytes(sourceBytes(kMeasuredCrcs[crc], length));
            src = data.data();
            len = length;
            kqTool tool;
            const kqResult r = tool.timing(nullptr, nullptr, kTimedCalls[crc], nullptr);
            std::printf("%s %d %.1f %.3f %s %s\n", kMeasuredCrcs[crc].name, length, tool.funcTicks,
                        tool.funcTicks / length, tool.comment.c_str(), kqResultString(r));
        }
    return 0;
}
