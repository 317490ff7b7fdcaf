#include "zprandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> draws(zpRandom& generator, int n) {
    std::vector<int32_t> values;
    for (int k = 0; k < n; ++k)
        values.push_back(generator.next());
    return values;
}

TEST(ZpRandom, ASeedGivesItsSequenceAndTheSeedThatContinuesIt) {
    const struct {
        uint32_t seed;
        std::vector<int32_t> draws;
        uint32_t next;
    } cases[] = {
        {7, {-1176842132, -1588937022, -271677650, -1382873842, 335429024, -898892348}, 1168307477},
        {7, {}, 7}, // no draw keeps the seed
        {0, {-2143376656, -1588453546, -1238212167}, 89601511},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        zpRandom generator(c.seed);
        EXPECT_EQ(draws(generator, static_cast<int>(c.draws.size())), c.draws);
        EXPECT_EQ(generator.seed(), c.next);
    }
}

// A new generator from the carried seed starts the borrow and the mixing word afresh, so it
// does not continue the first generator's draws.
TEST(ZpRandom, RestartingFromTheCarriedSeedIsANewSequence) {
    zpRandom first(7);
    draws(first, 6);
    zpRandom restarted(first.seed());
    EXPECT_NE(draws(restarted, 3), draws(first, 3));
}

} // namespace
