#pragma once
// The processor's clock frequency, estimated once from the library's tick counter over two
// seconds of the system clock and snapped to a nominal frequency, and the factor from ticks
// to clocks.
#include "zepdefs.h"

#include <ctime>

// The nominal frequencies in MHz that an estimate is snapped to.
extern const int brevant_mhz[38];

class kqCpuTicker {
public:
    // 0 until the first estimate; then the frequency, or kFailed when nothing was measured.
    static int m_freqMHz;
    static constexpr int kFailed = -1;

    // The frequency in MHz, estimated at the first call (which takes two to three seconds);
    // 0 when the estimate measured nothing, which is not tried again.
    static int getFreq();
    // The same with the estimate given: the frequency, or 0 when nothing was measured.
    static int getFreq(int (*estimate)());
    // Processor clocks per tick of the library's counter: always 1.
    static int getClockFactor() { return 1; }

    // One estimate over three windows of the clock now, with the counter ticks: snapped MHz.
    static int estimateFreq(Zep64u (*ticks)(), time_t (*now)(time_t*));
    // MHz from the ticks of two one-second windows, summed in single precision; 0 when the
    // ticks give no frequency an int can hold.
    static int freqFromTicks(Zep64u d1, Zep64u d2);
    // The nearest nominal frequency when it is within 3 % of mhz, else mhz.
    static int snapFreq(int mhz);
};
