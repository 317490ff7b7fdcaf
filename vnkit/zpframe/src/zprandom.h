#pragma once
// The random generator of the vector fills: a subtract-with-borrow sequence of lag 3 mixed with
// a linear congruential one, all in 32-bit words. It is rebuilt from a seed at every fill, and
// its last history word is the seed that continues the sequence.
#include <cstdint>

class zpRandom {
public:
    explicit zpRandom(uint32_t seed);
    // The next draw, spread over the whole signed 32-bit range.
    int32_t next();
    // The seed that continues the sequence: the last word drawn (the given seed before any).
    uint32_t seed() const { return m_history[0]; }

private:
    uint32_t m_history[3]; // x(k-1), x(k-2), x(k-3) of the next draw k
    uint32_t m_borrow;     // 0, or all ones for a borrow of -1
    uint32_t m_mix;        // the congruential word
};
