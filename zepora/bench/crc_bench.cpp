// Cycles per byte of the nine CRCs at the lengths the harness measures, counted with the
// library's own tick counter. Names read function/variant/length (bits for the bit input).
#include "zepcore.h"
#include "zepe.h"
#include "zepecrcvariants.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLengths[] = {32, 128, 512, 2048, 8192, 32768};

// A variant is the implementation the library picks under a feature mask: with no feature
// enabled it runs the table code.
struct Variant {
    const char* name;
    Zep64u features;
    bool needsVpclmulqdq;
};

constexpr Variant kVariants[] = {
    {"table", 0, false},
    {"clmul", ZEPE_CRC_CLMUL_FEATURES, false},
    {"vclmul", ZEPE_CRC_VCLMUL_FEATURES, true},
};

using CrcCall = ZepStatus (*)(const unsigned char* src, int length, unsigned char* dst);

struct CrcFunction {
    const char* name;
    bool bitInput;
    CrcCall call;
};

// The calls as the harness makes them: offsets 0, polynomial 0x11021, start 0.
const CrcFunction kFunctions[] = {
    {"zepsCRC24a_1u", true,
     [](const unsigned char* s, int n, unsigned char* d) { return zepsCRC24a_1u(s, 0, d, 0, n); }},
    {"zepsCRC24b_1u", true,
     [](const unsigned char* s, int n, unsigned char* d) { return zepsCRC24b_1u(s, 0, d, 0, n); }},
    {"zepsCRC24c_1u", true,
     [](const unsigned char* s, int n, unsigned char* d) { return zepsCRC24c_1u(s, 0, d, 0, n); }},
    {"zepsCRC16_1u", true,
     [](const unsigned char* s, int n, unsigned char* d) { return zepsCRC16_1u(s, 0, d, 0, n); }},
    {"zepsCRC24a_8u", false, zepsCRC24a_8u},
    {"zepsCRC24b_8u", false, zepsCRC24b_8u},
    {"zepsCRC24c_8u", false, zepsCRC24c_8u},
    {"zepsCRC16_8u", false, zepsCRC16_8u},
    {"zepsCRC_8u", false,
     [](const unsigned char* s, int n, unsigned char* d) {
         return zepsCRC_8u(s, n, 0x11021, 0, 0, d);
     }},
};

std::vector<unsigned char> randomBytes(std::size_t n) {
    std::mt19937 generator(20240);
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}

void measureCrc(benchmark::State& state, const CrcFunction& function, const Variant& variant,
                int length) {
    if (zepSetCpuFeatures(variant.features) != zepStsNoErr ||
        (variant.needsVpclmulqdq && !zepeCrcHasVpclmulqdq())) {
        state.SkipWithError("variant not available on this processor");
        return;
    }
    // The harness gives bit input one spare byte.
    const std::vector<unsigned char> src =
        randomBytes(function.bitInput ? (length >> 3) + 1 : length);
    const double bytes = function.bitInput ? length / 8.0 : length;
    unsigned char dst[16] = {};
    const Zep64u start = zepStartTsc();
    for (auto _ : state) {
        benchmark::DoNotOptimize(function.call(src.data(), length, dst));
        benchmark::ClobberMemory();
    }
    const Zep64u stop = zepStopTsc();
    state.counters["cycles/byte"] =
        static_cast<double>(stop - start) / (static_cast<double>(state.iterations()) * bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

} // namespace

int main(int argc, char** argv) {
    for (const CrcFunction& function : kFunctions)
        for (const Variant& variant : kVariants)
            for (int length : kLengths) {
                const std::string name =
                    std::string(function.name) + "/" + variant.name + "/" + std::to_string(length);
                benchmark::RegisterBenchmark(name.c_str(), measureCrc, function, variant, length);
            }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
