/*
 * Checks the library's three ways of reading a tick count, each used as a start and stop pair.
 * Every span a pair measures must be positive and must start at or after the previous one ends.
 * One read from each function, taken in turn, must come out strictly increasing.
 */
#include "zepcore.h"

#include <gtest/gtest.h>

namespace {

struct TickPair {
    const char* name;
    Zep64u (*start)();
    Zep64u (*stop)();
};

const TickPair kPairs[] = {
    {"plain", zepStartTsc, zepStopTsc},
    {"waiting stop", zepStartTscp, zepStopTscp},
    {"clock count", zepGetCpuClocks, zepGetCpuClocks},
};

// Spans are ordered and never empty: the fenced reads themselves take ticks.
TEST(TickCounter, EveryPairGivesOrderedPositiveSpans) {
    for (const TickPair& pair : kPairs) {
        Zep64u previousStop = 0;
        for (int round = 0; round < 3; ++round) {
            const Zep64u start = pair.start();
            // volatile keeps the compiler from removing the loop, so each span covers some work
            // besides the reads.
            volatile int work = 0;
            for (int i = 0; i < 100; ++i)
                work = work + i;
            const Zep64u stop = pair.stop();
            EXPECT_GT(stop, start) << pair.name;
            EXPECT_GE(start, previousStop) << pair.name;
            previousStop = stop;
        }
    }
}

TEST(TickCounter, PairsReadTheSameCounter) {
    const Zep64u plain = zepStartTsc();
    const Zep64u waiting = zepStopTscp();
    const Zep64u clock = zepGetCpuClocks();
    EXPECT_LT(plain, waiting);
    EXPECT_LT(waiting, clock);
}

} // namespace
