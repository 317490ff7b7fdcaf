#pragma once
// Keeps the allocator's vector settings, the test's running shift and count, and the random
// seed of one test, so that vector tests stay independent of each other.
#include "kqbase.h"
#include "kqtest.h"
#include "zpvector.h"

#include <gtest/gtest.h>

#include <array>

class VectorSettings : public ::testing::Test {
protected:
    ~VectorSettings() override {
        kqSetVectorAlign(savedAlign);
        kqSetAlignSrc(savedAlignSrc);
        kqSetAlignByByte(savedByByte);
        kqSetVectorShift(savedShift);
        kqTest::m_vectorShift = savedRunningShift;
        kqTest::m_vectorNum = savedNum;
        zpVector::m_seed = savedSeed;
    }

    const int savedAlign = kqGetVectorAlign();
    const bool savedAlignSrc = kqGetAlignSrc();
    const bool savedByByte = kqGetAlignByByte();
    const int savedShift = kqGetVectorShift();
    const int savedRunningShift = kqTest::m_vectorShift;
    const int savedNum = kqTest::m_vectorNum;
    const unsigned savedSeed = zpVector::m_seed;
};

// The seventeen typed views in their order.
inline std::array<const void*, 17> views(const zpVector& v) {
    return {v.p8u,   v.p16u,  v.p32u,  v.p64u,  v.p8s,  v.p16s, v.p32s,  v.p64s, v.p8sc,
            v.p16sc, v.p16uc, v.p32sc, v.p64sc, v.p32f, v.p64f, v.p32fc, v.p64fc};
}
