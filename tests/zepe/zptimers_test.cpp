/*
 * Checks the two timers, zpTimeLoop and zpTimeStat, against a fake clock and a fake function that
 * costs a fixed number of ticks and returns statuses scripted by call number. TimerSandbox sets up
 * the fakes for one case and puts back the running test's result and the status check's mode. The
 * clock's event string, with C for a call and S and E for the start and stop reads, shows the
 * order of reads and calls.
 */
#include "fake_timing.h"
#include "kqresult.h"
#include "zptimers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A tick pair whose every read also costs readCost ticks, so a timed span of no work still
// takes readCost: the cost of the read pair, and 1/100 of it the batch loop's overhead.
long long readCost = 0;

// Returns the wrapped counter's value first and only then moves the clock on by readCost, so a
// read's cost shows up in the next read.
template <Zep64u (*read)()>
Zep64u costlyRead() {
    const Zep64u t = read();
    FakeClock::now += readCost;
    return t;
}

// The fake counter and function, with the running test's result and the status check's mode
// put back.
class TimerSandbox {
public:
    TimerSandbox(long long callCost, long long readTicks, std::map<int, int> statuses)
        : savedResult(kqTest::m_currentResult), savedErrorsOnly(zpTest::m_checkErrorsOnly) {
        FakeFunction::cost = callCost;
        FakeFunction::statuses = std::move(statuses);
        readCost = readTicks;
        if (readTicks > 0) {
            zep_StartCpuClocks = costlyRead<FakeClock::start>;
            zep_StopCpuClocks = costlyRead<FakeClock::stop>;
        }
        zpTest::m_checkErrorsOnly = false;
    }
    ~TimerSandbox() {
        kqTest::m_currentResult = savedResult;
        zpTest::m_checkErrorsOnly = savedErrorsOnly;
    }
    TimerSandbox(const TimerSandbox&) = delete;
    TimerSandbox& operator=(const TimerSandbox&) = delete;

private:
    // Made before the constructor's body runs, so the costly reads set there replace what it
    // leaves rather than being replaced by it.
    TimingSandbox timing;
    int savedResult;
    bool savedErrorsOnly;
};

constexpr char kName[] = "zepsCRC16_8u";

} // namespace

// Statuses are scripted by call number: the warm-up is call 1.
TEST(LoopTimer, FastestCallAndTheLastStatus) {
    const struct {
        const char* what;
        int n;
        long long readTicks;
        std::map<int, int> statuses;
        long long ticks;
        kqResult result;
        const char* events;
    } cases[] = {
        {"n 0: the read pair's cost, the warm-up's status",
         0,
         30,
         {{1, -1}},
         30,
         kqResultLibFuncFail,
         "CSE"},
        {"n 1: one warm-up and one timed call", 1, 0, {}, 100, kqResultSuccess, "CSCE"},
        {"the last call's note counts", 3, 0, {{4, 1}}, 100, kqResultLibFuncNote, "CSCESCESCE"},
        {"a middle failure is not seen, and every call is made",
         3,
         0,
         {{3, -1}},
         100,
         kqResultSuccess,
         "CSCESCESCE"},
        {"n below 0 acts as 0", -4, 0, {}, 0, kqResultSuccess, "CSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TimerSandbox sandbox(100, c.readTicks, c.statuses);
        // Starts at -1, so a case whose timer leaves ticks unwritten fails.
        long long ticks = -1;
        // With n 3 the calls are the warm-up and three timed calls, numbered 1 to 4, and only call
        // 4's status is returned, so {4, 1} gives a note while {3, -1} goes unseen. With 30-tick
        // reads and n 0, only the start read's cost lies before the stop read, which gives 30.
        EXPECT_EQ(zpTimeLoop<FakeFunction::call>(c.n, &ticks, kName), c.result);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(FakeClock::events, c.events);
    }
}

// Each batch's last call decides: statuses are scripted by call number, counted from 1.
TEST(StatTimer, FastestBatchPerCallAndTheLastNonZeroStatus) {
    const struct {
        const char* what;
        int count;
        long long budget;
        int inner;
        long long callCost;
        long long readTicks; // the batch loop's overhead is 1/100 of it
        std::map<int, int> statuses;
        // Calls counted before a failing batch: in "a note, then a failure" the second batch fails
        // at call 4, so only the first batch's 2 calls count.
        int countOut;
        // Per call, less the overhead when above it: one 100-tick call with 500-tick reads
        // measures 600, and 600 less an overhead of 5 gives 595; 200 free calls over 10000 ticks
        // give 50, not above an overhead of 100, so 50 stays.
        long long ticks;
        kqResult result;
        int calls;
    } cases[] = {
        {"the count decides", 3, 0, 1, 100, 0, {}, 3, 100, kqResultSuccess, 3},
        {"the budget decides", 1, 1000, 1, 100, 0, {}, 10, 100, kqResultSuccess, 10},
        {"a failing first batch: no calls, its own ticks",
         3,
         0,
         2,
         100,
         0,
         {{2, -1}},
         0,
         100,
         kqResultLibFuncFail,
         2},
        {"a note, then successes", 6, 0, 2, 100, 0, {{2, 1}}, 6, 100, kqResultLibFuncNote, 6},
        {"a note, then a failure",
         6,
         0,
         2,
         100,
         0,
         {{2, 1}, {4, -1}},
         2,
         100,
         kqResultLibFuncFail,
         4},
        {"a status before a batch's last call is not seen",
         2,
         0,
         2,
         100,
         0,
         {{1, -1}},
         2,
         100,
         kqResultSuccess,
         2},
        {"inner 0 times single calls", 2, 0, 0, 100, 0, {}, 2, 100, kqResultSuccess, 2},
        {"inner below 0 times single calls", 2, 0, -5, 100, 0, {}, 2, 100, kqResultSuccess, 2},
        {"the overhead is subtracted", 1, 0, 1, 100, 500, {}, 1, 595, kqResultSuccess, 1},
        {"ticks not above the overhead stay",
         1,
         0,
         200,
         0,
         10000,
         {},
         200,
         50,
         kqResultSuccess,
         200},
        {"nothing asked: no batch, nothing measured",
         0,
         0,
         1,
         100,
         0,
         {},
         0,
         0,
         kqResultSuccess,
         0},
        {"a stuck counter ends with nothing measured",
         0,
         50,
         1,
         0,
         0,
         {},
         0,
         0,
         kqResultSuccess,
         50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TimerSandbox sandbox(c.callCost, c.readTicks, c.statuses);
        int count = c.count;
        // Goes in as the budget and comes back as the fastest time per call, just as count goes in
        // as the goal and comes back as the calls counted.
        long long ticks = c.budget;
        EXPECT_EQ(zpTimeStat<FakeFunction::call>(&count, &ticks, c.inner, kName), c.result);
        EXPECT_EQ(count, c.countOut);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(FakeFunction::calls, c.calls);
    }
}

// Nothing but the calls lies between a batch's reads: the overhead's 100 counts come first.
TEST(StatTimer, OnlyTheCallsLieBetweenTheReads) {
    TimerSandbox sandbox(100, 0, {});
    int count = 2;
    long long ticks = 0;
    zpTimeStat<FakeFunction::call>(&count, &ticks, 2, kName);
    std::string overhead;
    // With count 2 and inner 2 a single batch follows the overhead pairs: one start read, both
    // calls, one stop read.
    for (int i = 0; i < 100; ++i)
        overhead += "SE";
    EXPECT_EQ(FakeClock::events, overhead + "SCCE");
}
