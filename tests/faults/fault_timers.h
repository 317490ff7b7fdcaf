#pragma once
// The timing callbacks of a fault unit's measured function, made as the CRC units make theirs.
#include "zptimers.h"

template <int (*call)()>
kqResult faultLoop(int n, long long* ticks) {
    return zpTimeLoop<call>(n, ticks, "fault");
}

template <int (*call)()>
kqResult faultStat(int* count, long long* ticks, int inner) {
    return zpTimeStat<call>(count, ticks, inner, "fault");
}
