#include "kqcputick_gcc.h"

#include "kqentrypoints.h"
#include "zepcore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

const int brevant_mhz[38] = {60,   66,   75,   90,   100,  120,  133,  150,  166,  185,
                             200,  220,  240,  266,  300,  333,  400,  450,  500,  530,
                             550,  600,  800,  1000, 1400, 1700, 1800, 1900, 2000, 2200,
                             2260, 2400, 2500, 2530, 2600, 2660, 2800, 3060};

namespace {

// An entry this far away or more is no candidate at all.
constexpr int kNoEntryDistance = 1000;
// The largest share of the estimate by which it may differ from the entry it is snapped to.
constexpr double kSnapShare = 0.03;
constexpr int kWindows = 3;
// The smallest step of several tries: an interrupt between two reads makes one try too long.
constexpr int kStepTries = 16;
// Enough reads for any counter that moves at all; a counter that never moves ends the wait.
constexpr int kReadsPerStepTry = 100000;

// The ticks from now to the next change of the clock's second.
Zep64u window(Zep64u (*ticks)(), time_t (*now)(time_t*)) {
    const Zep64u t0 = ticks();
    const time_t s = now(nullptr);
    time_t e;
    do
        e = now(nullptr);
    while (std::difftime(e, s) < 1.0);
    return ticks() - t0;
}

} // namespace

int kqCpuTicker::m_freqMHz = 0;
int kqCpuTicker::m_stepTicks = 0;

int kqCpuTicker::getFreq() {
    return getFreq(
        [] { return estimateFreq(zepGetCpuClocks, [](time_t* t) { return std::time(t); }); });
}

int kqCpuTicker::getFreq(int (*estimate)()) {
    if (m_freqMHz == 0) {
        const int mhz = estimate();
        m_freqMHz = mhz > 0 ? mhz : kFailed;
    }
    return m_freqMHz == kFailed ? 0 : m_freqMHz;
}

// Without a binding's tick pair there is nothing to read yet.
int kqCpuTicker::getStep() {
    if (zep_StopCpuClocks == nullptr)
        return 0;
    return getStep([] { return measureStep(zep_StopCpuClocks); });
}

int kqCpuTicker::getStep(int (*measure)()) {
    if (m_stepTicks == 0) {
        const int step = measure();
        m_stepTicks = step > 0 ? step : kFailed;
    }
    return m_stepTicks == kFailed ? 0 : m_stepTicks;
}

int kqCpuTicker::measureStep(Zep64u (*read)()) {
    long long smallest = LLONG_MAX;
    for (int t = 0; t < kStepTries; ++t) {
        const Zep64u first = read();
        for (int r = 0; r < kReadsPerStepTry; ++r) {
            const Zep64u next = read();
            if (next != first) {
                smallest = std::min(smallest, static_cast<long long>(next - first));
                break;
            }
        }
    }
    return smallest > 0 && smallest <= INT_MAX ? static_cast<int>(smallest) : 0;
}

// The first window only waits for a change of the second, so that the other two each span a
// whole second from one change to the next.
int kqCpuTicker::estimateFreq(Zep64u (*ticks)(), time_t (*now)(time_t*)) {
    Zep64u d[kWindows];
    for (Zep64u& ticksOfWindow : d)
        ticksOfWindow = window(ticks, now);
    return snapFreq(freqFromTicks(d[1], d[2]));
}

// volatile: the i386 build keeps x87 intermediates in extended precision, and the sum must be
// rounded to single precision as each step is taken.
int kqCpuTicker::freqFromTicks(Zep64u d1, Zep64u d2) {
    const volatile float f1 = static_cast<float>(d1);
    const volatile float f2 = static_cast<float>(d2);
    const volatile float sum = f1 + f2;
    const double mhz = static_cast<double>(sum) / 1000000.0 * 0.5;
    return mhz < static_cast<double>(INT_MAX) ? static_cast<int>(mhz) : 0;
}

// Ties keep the earlier, lower entry.
int kqCpuTicker::snapFreq(int mhz) {
    if (mhz <= 0)
        return mhz;
    int best = kNoEntryDistance;
    int index = 0;
    for (int i = 0; i < static_cast<int>(std::size(brevant_mhz)); ++i) {
        const int distance = std::abs(mhz - brevant_mhz[i]);
        if (distance < best) {
            best = distance;
            index = i;
        }
    }
    const bool found = best < kNoEntryDistance;
    return found && static_cast<double>(best) / mhz < kSnapShare ? brevant_mhz[index] : mhz;
}
