// The machine's own floor: tick-counter ticks per add of a fixed chain of dependent adds, read
// with the harness's tick-counter pair. An add waits for the one before it, so the chain takes
// one core clock per add whatever the processor: its ticks per add are the ratio of the tick
// rate to the core clock, and their spread between runs is the spread every measuring tool on
// this machine shares. One line per window, one window per cell the harness measures:
//   window fastest-span-ticks-per-add mean-ticks-per-add
#include "kqentrypoints.h"
#include "measured_crcs.h"
#include "zpe.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <iterator>

namespace {

// About as long as a timed span of the harness at the middle lengths.
constexpr int kChainAdds = 1024;
// Eight adds per statement keep the loop's own counting off the chain's path.
constexpr int kAddsPerStatement = 8;
// As long as the harness's statistic run of one cell with its default budget.
constexpr auto kWindow = std::chrono::milliseconds(10);
constexpr auto kWindows = std::size(kMeasuredCrcs) * std::size(kVectorLengths);

// The chain lives in one register; asm volatile keeps the compiler from folding it.
void addChain() {
    unsigned long value = 0;
    for (int i = 0; i < kChainAdds / kAddsPerStatement; ++i)
        __asm__ volatile(".rept 8\n\tadd $1, %0\n\t.endr" : "+r"(value));
}

struct WindowFigures {
    double fastest; // ticks per add of the fastest span
    double mean;    // ticks per add over every span
};

// Spans of one chain each until the window has passed on the steady clock.
WindowFigures timeWindow() {
    const auto end = std::chrono::steady_clock::now() + kWindow;
    long long fastest = LLONG_MAX;
    long long sum = 0;
    long long spans = 0;
    do {
        const Zep64u start = zep_StartCpuClocks();
        addChain();
        const long long ticks = static_cast<long long>(zep_StopCpuClocks() - start);
        fastest = std::min(fastest, ticks);
        sum += ticks;
        ++spans;
    } while (std::chrono::steady_clock::now() < end);
    return {static_cast<double>(fastest) / kChainAdds,
            static_cast<double>(sum) / (static_cast<double>(spans) * kChainAdds)};
}

} // namespace

int main() {
    zpSetZepEnvironment();
    addChain(); // warm-up: the first span would pay for the code's first fetch
    std::printf("# window fastest-ticks/add mean-ticks/add\n");
    for (std::size_t w = 0; w < kWindows; ++w) {
        const WindowFigures figures = timeWindow();
        std::printf("%zu %.4f %.4f\n", w, figures.fastest, figures.mean);
    }
    return 0;
}
