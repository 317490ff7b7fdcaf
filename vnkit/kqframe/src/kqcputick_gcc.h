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
    // 0 until first measured; then the smallest difference two successive reads of the tick
    // counter show, or kFailed when the counter never moved.
    static int m_stepTicks;

    // The smallest difference two successive reads of the stop entry point show, measured at the
    // first call: no span can resolve finer. 0 when the counter never moved, not tried again.
    static int getStep();
    // The same with the measurement given.
    static int getStep(int (*measure)());
    // The smallest advance seen between a read and the first later read that differs, over a
    // few tries, each of a bounded number of reads; 0 when no read ever differed.
    static int measureStep(Zep64u (*read)());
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
