// Clocks per element of the nine stand-in CRCs as the timing tool's auto method measures them,
// at the harness's six lengths (elements are bits for the bit-input forms, bytes otherwise).
// The tool times each function through its own loops over one call, with the tick-counter pair
// the harness would choose. One line per measurement:
//   function length clocks-per-call clocks-per-element comment result
#include "kq.h"
#include "kqhost.h"
#include "kqtool.h"
#include "zepcore.h"
#include "zepe.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int kLengths[] = {32, 128, 512, 2048, 8192, 32768};

// The call arguments of the function being measured, as a test unit keeps them.
const unsigned char* src = nullptr;
int len = 0;
unsigned char dst[16];

int crc24a1u() {
    return zepsCRC24a_1u(src, 0, dst, 0, len);
}
int crc24b1u() {
    return zepsCRC24b_1u(src, 0, dst, 0, len);
}
int crc24c1u() {
    return zepsCRC24c_1u(src, 0, dst, 0, len);
}
int crc161u() {
    return zepsCRC16_1u(src, 0, dst, 0, len);
}
int crc24a8u() {
    return zepsCRC24a_8u(src, len, dst);
}
int crc24b8u() {
    return zepsCRC24b_8u(src, len, dst);
}
int crc24c8u() {
    return zepsCRC24c_8u(src, len, dst);
}
int crc168u() {
    return zepsCRC16_8u(src, len, dst);
}
int crc8u() {
    return zepsCRC_8u(src, len, 0x11021, 0, 0, dst);
}

struct CrcFunction {
    const char* name;
    bool bitInput;
    kqCallFunc call;
};

const CrcFunction kFunctions[] = {
    {"zepsCRC24a_1u", true, crc24a1u},  {"zepsCRC24b_1u", true, crc24b1u},
    {"zepsCRC24c_1u", true, crc24c1u},  {"zepsCRC16_1u", true, crc161u},
    {"zepsCRC24a_8u", false, crc24a8u}, {"zepsCRC24b_8u", false, crc24b8u},
    {"zepsCRC24c_8u", false, crc24c8u}, {"zepsCRC16_8u", false, crc168u},
    {"zepsCRC_8u", false, crc8u},
};

// Bit 27 of EDX of the extended leaf 0x80000001: the processor has RDTSCP.
constexpr unsigned int EXTENDED_FEATURES = 0x80000001;
constexpr int EDX = 3;
constexpr int RDTSCP_BIT = 27;

void chooseTickCounter() {
    const bool rdtscp = CPUID(EXTENDED_FEATURES, 0).getBit(EDX, RDTSCP_BIT) != 0;
    zep_StartCpuClocks = rdtscp ? zepStartTscp : zepStartTsc;
    zep_StopCpuClocks = rdtscp ? zepStopTscp : zepStopTsc;
}

// A fixed byte pattern: the table code's speed does not depend on the data's values.
std::vector<unsigned char> patternBytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 167 + 13);
    return bytes;
}

} // namespace

int main() {
    chooseTickCounter();
    std::printf("# function length clocks/call clocks/element comment result\n");
    for (const CrcFunction& function : kFunctions)
        for (int length : kLengths) {
            // The bit-input forms get one spare byte, as the harness gives them.
            const std::vector<unsigned char> data =
                patternBytes(function.bitInput ? (length >> 3) + 1 : length);
            src = data.data();
            len = length;
            kqTool tool;
            const kqResult r = tool.timing(nullptr, nullptr, function.call, nullptr);
            std::printf("%s %d %.1f %.3f %s %s\n", function.name, length, tool.funcTicks,
                        tool.funcTicks / length, tool.comment.c_str(), kqResultString(r));
        }
    return 0;
}
