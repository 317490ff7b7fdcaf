// The four CRCs over bit input: len counts bits, clocks are per bit.
#include "crc_unit.h"

#include <cstddef>

namespace {

const bool regZepEnvironment = kqRegZepEnvironment(zpSetZepEnvironment);
const bool regVersion_zepe = kqRegZepVersion(zpGetZepVersion_zepe);

// Bit input: len counts bits, and the source vector gets one spare byte; the four tests below
// share this data.
CrcUnit unit(true);

constexpr char kSourcePath[] = "sources/zepe/perf/p_crc_1u_ml";
constexpr char kTag[] = "Crc1uTest//ZP_REG";

} // namespace

class Crc1uTest : public CrcTest {
public:
    using CrcTest::CrcTest;
    ~Crc1uTest() override = default;
};

namespace {

template <std::size_t crc>
bool regTest() {
    // The callbacks are made at compile time for this CRC and this unit's data.
    return regCrcTest<Crc1uTest, crc, unit>(kSourcePath, kTag);
}

// A name missing from kMeasuredCrcs does not compile; the tests register in the order of these
// lines.
const bool reg_zepsCRC24a_1u = regTest<crcIndex("zepsCRC24a_1u")>();
const bool reg_zepsCRC24b_1u = regTest<crcIndex("zepsCRC24b_1u")>();
const bool reg_zepsCRC24c_1u = regTest<crcIndex("zepsCRC24c_1u")>();
const bool reg_zepsCRC16_1u = regTest<crcIndex("zepsCRC16_1u")>();

} // namespace
