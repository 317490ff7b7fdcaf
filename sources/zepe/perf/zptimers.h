#pragma once
// The timing callbacks of one measured function, made for it at compile time so that the call
// sits inline between the tick reads. Both write clocks per call, not totals, and turn the
// library status into a result through zpTest::checkStatus once the last tick is read.
#include "kqcputick_gcc.h"
#include "kqentrypoints.h"
#include "zptest.h"

#include <algorithm>
#include <climits>

namespace zptimers {

// The per-step cost of counting to 100 in memory, the fastest of 100 such counts: the cost the
// statistic timer's own batch loop adds to every call.
inline long long countingOverhead() {
    constexpr int kRounds = 100;
    constexpr int kSteps = 100;
    long long fastest = LLONG_MAX;
    for (int round = 0; round < kRounds; ++round) {
        // Kept in memory so the compiler cannot fold the count away.
        volatile int counter = 0;
        const Zep64u start = zep_StartCpuClocks();
        while (counter < kSteps)
            counter = counter + 1;
        fastest = std::min(fastest, static_cast<long long>(zep_StopCpuClocks() - start));
    }
    return fastest / kSteps;
}

} // namespace zptimers

// Loop timer: after one warm-up call, the fewest ticks of one call among n timed calls, and the
// last call's status; with n 0 or below, the cost of one start and stop read and the warm-up's
// status.
template <int (*call)()>
kqResult zpTimeLoop(int n, long long* ticks, const char* name) {
    int status = call();
    if (n <= 0) {
        const Zep64u start = zep_StartCpuClocks();
        *ticks = static_cast<long long>(zep_StopCpuClocks() - start);
        return zpTest::checkStatus(status, name);
    }
    long long fastest = LLONG_MAX;
    for (int i = 0; i < n; ++i) {
        const Zep64u start = zep_StartCpuClocks();
        status = call();
        fastest = std::min(fastest, static_cast<long long>(zep_StopCpuClocks() - start));
    }
    *ticks = fastest;
    return zpTest::checkStatus(status, name);
}

// Statistic timer: batches of inner calls until at least *count calls are made and the ticks
// reach the budget *ticks; writes the calls made and the ticks per call of the fastest batch,
// less the batch loop's own cost where that leaves them above 0. A batch whose last call fails
// ends the run uncounted; the last non-zero status of a batch's last call gives the result.
template <int (*call)()>
kqResult zpTimeStat(int* count, long long* ticks, int inner, const char* name) {
    const long long overhead = zptimers::countingOverhead();
    const long long budget = *ticks;
    inner = std::max(inner, 1);
    int calls = 0;
    long long sum = 0;
    long long fastest = LLONG_MAX;
    int kept = 0;
    while (calls < *count || sum * kqCpuTicker::getClockFactor() < budget) {
        int status = 0;
        // Kept in memory, as the overhead was measured.
        volatile int i = 0;
        const Zep64u start = zep_StartCpuClocks();
        for (i = 0; i < inner; i = i + 1)
            status = call();
        const long long batch = static_cast<long long>(zep_StopCpuClocks() - start);
        // A counter that did not advance still moves the budget on, so the loop ends.
        sum += std::max(batch, 1LL);
        if (batch > 0)
            fastest = std::min(fastest, batch);
        if (status != 0)
            kept = status;
        if (status < 0)
            break;
        calls += inner;
    }
    *count = calls;
    // No batch, or none that took time: nothing measured, and the tool says so.
    if (fastest == LLONG_MAX) {
        *count = 0;
        *ticks = 0;
        return zpTest::checkStatus(kept, name);
    }
    const long long perCall = fastest / inner;
    *ticks = perCall - overhead > 0 ? perCall - overhead : perCall;
    return zpTest::checkStatus(kept, name);
}
