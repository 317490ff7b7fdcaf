// The tick-counter reads. Only the measured span may lie between a start and its stop, so the
// reads are fenced against the work on either side of them.
#include "cpu_id.h"
#include "zepcore.h"

#include <cpuid.h>
#include <x86intrin.h>

namespace {

// LFENCE came with SSE2, which every x86-64 processor has; an i386 build asks the processor.
bool hasLfence() {
#if defined(__x86_64__) || defined(__SSE2__)
    return true;
#else
    static const bool present = (zep::detectedFeatures() & zepCPUID_SSE2) != 0;
    return present;
#endif
}

// Waits until every earlier instruction has completed and keeps later ones from starting.
inline void lfence() {
    __asm__ volatile("lfence" ::: "memory");
}

// CPUID serialises too, far more slowly: the fence of processors without LFENCE.
inline void cpuidFence() {
    unsigned int a, b, c, d;
    __cpuid(0, a, b, c, d);
    __asm__ volatile("" ::: "memory");
}

// The branch on the fence kind lies before the read, outside the span.
Zep64u fencedStart() {
    if (hasLfence()) {
        lfence();
        const Zep64u ticks = __rdtsc();
        lfence();
        return ticks;
    }
    cpuidFence();
    return __rdtsc();
}

Zep64u fencedStop() {
    if (hasLfence())
        lfence();
    else
        cpuidFence();
    return __rdtsc();
}

// Asked once: the check lies inside the span of every waiting stop.
bool hasWaitingRead() {
    static const bool present = zep::hasRdtscp();
    return present;
}

} // namespace

extern "C" {

Zep64u zepStartTsc(void) {
    return fencedStart();
}

Zep64u zepStopTsc(void) {
    return fencedStop();
}

Zep64u zepStartTscp(void) {
    return fencedStart();
}

// RDTSCP itself waits for earlier instructions; the LFENCE after it keeps later ones out of the
// span. Every processor with RDTSCP has LFENCE.
Zep64u zepStopTscp(void) {
    if (!hasWaitingRead())
        return fencedStop();
    unsigned int processor;
    const Zep64u ticks = __rdtscp(&processor);
    lfence();
    return ticks;
}

// Read over spans of a second, where a few unordered instructions do not count.
Zep64u zepGetCpuClocks(void) {
    return __rdtsc();
}

} // extern "C"
