// The five CRCs over byte input: len counts bytes, clocks are per byte.
#include "crc_unit.h"

#include <cstddef>

namespace {

const bool regZepEnvironment = kqRegZepEnvironment(zpSetZepEnvironment);
const bool regVersion_zepe = kqRegZepVersion(zpGetZepVersion_zepe);

CrcUnit unit(false);

constexpr char kSourcePath[] = "sources/zepe/perf/p_crc_8u_ml";
constexpr char kTag[] = "Crc8uTest//ZP_REG";

} // namespace

class Crc8uTest : public CrcTest {
public:
    using CrcTest::CrcTest;
    ~Crc8uTest() override = default;
};

namespace {

template <std::size_t crc>
bool regTest() {
    return regCrcTest<Crc8uTest, crc, unit>(kSourcePath, kTag);
}

const bool reg_zepsCRC24a_8u = regTest<crcIndex("zepsCRC24a_8u")>();
const bool reg_zepsCRC24b_8u = regTest<crcIndex("zepsCRC24b_8u")>();
const bool reg_zepsCRC24c_8u = regTest<crcIndex("zepsCRC24c_8u")>();
const bool reg_zepsCRC16_8u = regTest<crcIndex("zepsCRC16_8u")>();
// The generic CRC last.
const bool reg_zepsCRC_8u = regTest<crcIndex("zepsCRC_8u")>();

} // namespace
