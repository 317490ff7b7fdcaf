// Cycles per byte of the nine CRCs at the lengths the harness measures, counted with the
// library's own tick counter. Names read function/variant/length (bits for the bit input).
#include "measured_crcs.h"
#include "zepcore.h"
#include "zepecrcvariants.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> randomBytes(std::size_t n) {
    std::mt19937 generator(20240);
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}

// A variant is the implementation the library picks under its feature mask: with no feature
// enabled it runs the table code.
void measureCrc(benchmark::State& state, const MeasuredCrc& function, const ZepeCrcVariant& variant,
                int length) {
    if (zepSetCpuFeatures(variant.features) != zepStsNoErr ||
        (variant.needsVpclmulqdq && !zepeCrcHasVpclmulqdq())) {
        state.SkipWithError("variant not available on this processor");
        return;
    }
    const std::vector<unsigned char> src = randomBytes(sourceBytes(function, length));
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
    // The table code first, then each variant that adds features to the one before it.
    for (const MeasuredCrc& function : kMeasuredCrcs)
        for (auto variant = std::rbegin(zepeCrcVariants); variant != std::rend(zepeCrcVariants);
             ++variant)
            for (int length : kVectorLengths) {
                const std::string name =
                    std::string(function.name) + "/" + variant->name + "/" + std::to_string(length);
                benchmark::RegisterBenchmark(name.c_str(), measureCrc, function, *variant, length);
            }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
