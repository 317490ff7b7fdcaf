#include "zprandom.h"

namespace {

// The congruential step that seeds the history and drives the mixing word.
constexpr uint32_t kMultiplier = 69069;
constexpr uint32_t kIncrement = 1013904243;
constexpr uint32_t kMixStart = 1131199209;
// Subtracted from a word that borrowed, keeping the sequence off its short cycles.
constexpr uint32_t kBorrowOffset = 18;
constexpr uint32_t kSignBit = 0x80000000u;

uint32_t congruentialStep(uint32_t x) {
    return x * kMultiplier + kIncrement;
}

} // namespace

zpRandom::zpRandom(uint32_t seed) : m_borrow(~0u), m_mix(kMixStart) {
    m_history[0] = seed;
    m_history[1] = congruentialStep(m_history[0]);
    m_history[2] = congruentialStep(m_history[1]);
}

int32_t zpRandom::next() {
    uint32_t x = m_history[1] - m_history[2] + m_borrow;
    if (x & kSignBit) {
        m_borrow = ~0u;
        x -= kBorrowOffset;
    } else {
        m_borrow = 0;
    }
    m_history[2] = m_history[1];
    m_history[1] = m_history[0];
    m_history[0] = x;
    m_mix = congruentialStep(m_mix);
    return static_cast<int32_t>(x + m_mix);
}
