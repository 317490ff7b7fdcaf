#pragma once
// The CRC implementations the library chooses from, and a fixture that enables one of them for
// a test, or skips the test, saying why, when this processor cannot run it.
#include "zepcore.h"
#include "zepecrcvariants.h"

#include <gtest/gtest.h>

#include <ios>
#include <ostream>
#include <string>

struct CrcVariant {
    const char* name;
    Zep64u features;
    bool needsVpclmulqdq;
};

inline const CrcVariant kCrcVariants[] = {
    {"table", 0, false},
    {"clmul", ZEPE_CRC_CLMUL_FEATURES, false},
    {"vclmul", ZEPE_CRC_VCLMUL_FEATURES, true},
};

inline void PrintTo(const CrcVariant& variant, std::ostream* out) {
    *out << variant.name << " variant";
}

// Test names end in the variant's name.
inline std::string variantName(const ::testing::TestParamInfo<CrcVariant>& info) {
    return info.param.name;
}

class CrcVariantTest : public ::testing::TestWithParam<CrcVariant> {
protected:
    void SetUp() override {
        const CrcVariant& variant = GetParam();
        Zep64u detected = 0;
        ASSERT_EQ(zepGetCpuFeatures(&detected, nullptr), zepStsNoErr);
        if (const Zep64u missing = variant.features & ~detected)
            GTEST_SKIP() << variant.name << " variant not checked: the processor lacks features 0x"
                         << std::hex << missing;
        if (variant.needsVpclmulqdq && !zepeCrcHasVpclmulqdq())
            GTEST_SKIP() << variant.name
                         << " variant not checked: the processor does not report VPCLMULQDQ";
        ASSERT_EQ(zepSetCpuFeatures(variant.features), zepStsNoErr);
    }
    void TearDown() override { zepInit(); }

    // What call returns with only the table variant enabled; the variant under test is enabled
    // again afterwards.
    template <class Call>
    static auto underTable(Call call) {
        const Zep64u enabled = zepGetEnabledCpuFeatures();
        EXPECT_EQ(zepSetCpuFeatures(0), zepStsNoErr);
        const auto result = call();
        EXPECT_EQ(zepSetCpuFeatures(enabled), zepStsNoErr);
        return result;
    }
};
