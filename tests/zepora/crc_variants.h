#pragma once
// A fixture that enables one of the CRC implementations the library chooses from
// (zepeCrcVariants) for a test, or skips the test, saying why, when this processor cannot run it.
#include "zepcore.h"
#include "zepecrcvariants.h"

#include <gtest/gtest.h>

#include <ios>
#include <ostream>
#include <string>

inline void PrintTo(const ZepeCrcVariant& variant, std::ostream* out) {
    *out << variant.name << " variant";
}

// Test names end in the variant's name.
inline std::string variantName(const ::testing::TestParamInfo<ZepeCrcVariant>& info) {
    return info.param.name;
}

class CrcVariantTest : public ::testing::TestWithParam<ZepeCrcVariant> {
protected:
    void SetUp() override {
        const ZepeCrcVariant& variant = GetParam();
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
