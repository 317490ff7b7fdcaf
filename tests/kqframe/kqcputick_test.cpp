#include "kqcputick_gcc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CpuFrequencySnap, AnEstimateTakesTheNearestEntryOnlyWithinThreePercent) {
    const struct {
        int mhz;
        int reported;
    } cases[] = {
        {3000, 3060},   // 60 away, 2 %
        {2900, 2900},   // nearest 2800, 3.4 %
        {1000, 1000},   // an entry
        {5000, 5000},   // no entry within 1000
        {40000, 40000}, // far from every entry
        {2230, 2200},   // 30 from 2200 and from 2260: the earlier entry
        {63, 63},       // 3 from 60 and from 66, but 4.8 %
        {61, 60},       // 1.6 %
        {62, 62},       // 3.2 %
        {3100, 3060},   // above the last entry
        {60, 60},       // the first entry
        {59, 60},       // below the first entry
        {1, 1},         // 59 away from 60
        {0, 0},         // nothing measured
    };
    for (const auto& c : cases)
        EXPECT_EQ(kqCpuTicker::snapFreq(c.mhz), c.reported) << c.mhz;
}

// The clock rates of real processors, lowest first: the order settles ties.
TEST(CpuFrequencySnap, TheNominalFrequenciesAreTheKnownClockRatesInOrder) {
    const int nominal[] = {60,   66,   75,   90,   100,  120,  133,  150,  166,  185,
                           200,  220,  240,  266,  300,  333,  400,  450,  500,  530,
                           550,  600,  800,  1000, 1400, 1700, 1800, 1900, 2000, 2200,
                           2260, 2400, 2500, 2530, 2600, 2660, 2800, 3060};
    EXPECT_THAT(brevant_mhz, testing::ElementsAreArray(nominal));
}

TEST(CpuFrequencyTicks, TheTwoWindowsAreSummedInSinglePrecision) {
    const struct {
        Zep64u d1;
        Zep64u d2;
        int mhz;
    } cases[] = {
        {2600000000ull, 2600000000ull, 2600},
        {2600000000ull, 2800000000ull, 2700},
        // Each rounds to 3000000000 in single precision; in double the sum gives 2999.
        {2999999999ull, 2999999999ull, 3000},
        // Both exact in single precision, their sum is not: it rounds up to 6000000000.
        {3000000000ull, 2999999744ull, 3000},
        {1999999, 0, 0}, // below 1 MHz truncates to 0
        {0, 0, 0},
        {~0ull, ~0ull, 0}, // a counter that ran backwards: no int frequency
    };
    for (const auto& c : cases)
        EXPECT_EQ(kqCpuTicker::freqFromTicks(c.d1, c.d2), c.mhz) << c.d1 << " + " << c.d2;
}

// A machine whose clock's second changes at every fourth read and whose counter advances by
// ticksPerSecond in each second, starting halfway through one.
struct FakeMachine {
    static inline int reads = 0;
    static inline Zep64u ticksPerSecond = 0;

    static time_t now(time_t* out) {
        const time_t t = 1000 + (2 + reads++) / 4;
        if (out != nullptr)
            *out = t;
        return t;
    }
    // The counter at the current second, and a little on within it.
    static Zep64u ticks() {
        const Zep64u second = static_cast<Zep64u>((2 + reads) / 4);
        return second * ticksPerSecond + static_cast<Zep64u>((2 + reads) % 4) * 1000;
    }
};

TEST(CpuFrequencyEstimate, TwoWholeSecondsOfTicksGiveTheSnappedFrequency) {
    const struct {
        Zep64u ticksPerSecond;
        int mhz;
    } cases[] = {
        {2600000000ull, 2600},
        {2990000000ull, 3060},
        {2950000000ull, 2950},
        {4000000000ull, 4000},
        {0, 0}, // the counter does not run
    };
    for (const auto& c : cases) {
        FakeMachine::reads = 0;
        FakeMachine::ticksPerSecond = c.ticksPerSecond;
        EXPECT_EQ(kqCpuTicker::estimateFreq(FakeMachine::ticks, FakeMachine::now), c.mhz)
            << c.ticksPerSecond;
    }
}

// Each test starts without a frequency or a step and leaves none behind.
class CpuTickerMemo : public ::testing::Test {
protected:
    void SetUp() override {
        kqCpuTicker::m_freqMHz = 0;
        kqCpuTicker::m_stepTicks = 0;
        estimates = 0;
    }
    void TearDown() override {
        kqCpuTicker::m_freqMHz = 0;
        kqCpuTicker::m_stepTicks = 0;
    }

    static inline int estimates = 0;
    static int measures2600() {
        ++estimates;
        return 2600;
    }
    static int measures3060() {
        ++estimates;
        return 3060;
    }
    static int measuresNothing() {
        ++estimates;
        return 0;
    }
};

TEST_F(CpuTickerMemo, TheFirstEstimateIsKeptForTheProcess) {
    EXPECT_EQ(kqCpuTicker::getFreq(measures2600), 2600);
    EXPECT_EQ(kqCpuTicker::getFreq(measures3060), 2600);
    EXPECT_EQ(kqCpuTicker::getFreq(), 2600);
    EXPECT_EQ(estimates, 1);
}

TEST_F(CpuTickerMemo, AnEstimateThatMeasuredNothingIsNotTriedAgain) {
    EXPECT_EQ(kqCpuTicker::getFreq(measuresNothing), 0);
    EXPECT_EQ(kqCpuTicker::getFreq(measures2600), 0);
    EXPECT_EQ(kqCpuTicker::getFreq(), 0);
    EXPECT_EQ(estimates, 1);
}

// A counter read by read: it advances by step once every readsPerStep reads; the read numbered
// jumpAt (from 1) lands jump ticks further, as after an interrupt between two reads.
struct SteppingCounter {
    static inline long long reads = 0;
    static inline long long readsPerStep = 1;
    static inline long long step = 0;
    static inline long long jumpAt = 0;
    static inline long long jump = 0;

    static Zep64u read() {
        ++reads;
        const long long base = reads / readsPerStep * step;
        return static_cast<Zep64u>(base + (reads >= jumpAt && jumpAt > 0 ? jump : 0));
    }
};

TEST(CpuTickStep, TheStepIsTheSmallestDifferenceOfSuccessiveReads) {
    const struct {
        const char* name;
        long long readsPerStep;
        long long step;
        long long jumpAt;
        long long jump;
        int expected;
    } cases[] = {
        {"a counter of single ticks", 1, 1, 0, 0, 1},
        {"a counter that moves 21 ticks every fifth read", 5, 21, 0, 0, 21},
        {"an interrupt in the first try does not count", 3, 21, 2, 5000, 21},
        {"a counter that never moves", 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SteppingCounter::reads = 0;
        SteppingCounter::readsPerStep = c.readsPerStep;
        SteppingCounter::step = c.step;
        SteppingCounter::jumpAt = c.jumpAt;
        SteppingCounter::jump = c.jump;
        EXPECT_EQ(kqCpuTicker::measureStep(SteppingCounter::read), c.expected) << c.name;
    }
}

TEST_F(CpuTickerMemo, TheFirstStepIsKeptAndAStepThatMeasuredNothingIsNotTriedAgain) {
    EXPECT_EQ(kqCpuTicker::getStep(measures2600), 2600);
    EXPECT_EQ(kqCpuTicker::getStep(measuresNothing), 2600);
    kqCpuTicker::m_stepTicks = 0;
    EXPECT_EQ(kqCpuTicker::getStep(measuresNothing), 0);
    EXPECT_EQ(kqCpuTicker::getStep(measures2600), 0);
    EXPECT_EQ(estimates, 2);
}

TEST(CpuTicker, TicksAreProcessorClocks) {
    EXPECT_EQ(kqCpuTicker::getClockFactor(), 1);
}

} // namespace
