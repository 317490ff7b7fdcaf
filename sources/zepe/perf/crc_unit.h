#pragma once
// What the two CRC test units share: the unit's data (the source vector, the scale factor and
// the call arguments), the test class over them, and the callbacks of the measured CRC calls
// (zepora/bench/measured_crcs.h) made for one unit at compile time.
#include "kqreg.h"
#include "measured_crcs.h"
#include "zpdefault.h"
#include "zpe.h"
#include "zptest.h"
#include "zptimers.h"
#include "zpvector.h"

#include <cstddef>
#include <string_view>

// The unit names of the domain's tests; the CRC tests report per element, "e".
inline constexpr const char* strUnit[] = {" ",     "e",    "px",    "pxch",
                                          "cpMac", "e_kp", "px_kp", "pxch_kp"};

// One test unit's data, made at start-up, shared by the unit's tests.
struct CrcUnit {
    explicit CrcUnit(bool bitInput) : bitInput(bitInput) {}

    const bool bitInput; // len counts bits, and the source has one spare byte
    zpVector src;
    zpScaleIterator scaleFactorArg;
    const unsigned char* pSrc = nullptr;
    int len = 0;
    int scaleFactor = 0; // set for the tests' parameters; no CRC takes it
    // The result area, never read: 4 bytes for the bit-input forms, 16 shared by the others.
    unsigned char dst[16] = {};
};

// A CRC test over its unit's data: VectorLength and the unscaled scale factor as parameters,
// clocks per element of VectorLength.
class CrcTest : public zpTest {
public:
    CrcTest(CrcUnit& unit, kqCallFunc call, kqLoopTimer loop, kqStatTimer stat, const char* name,
            const char* sourcePath, const char* tag)
        : zpTest(call, nullptr, loop, stat, name, sourcePath, tag), unit(unit) {}
    ~CrcTest() override = default;

    bool canStart() override;
    bool initData() override;
    void flushData() override;
    double getDivisor() override;
    kqString getUnit() override;
    void parmsToOstrm() override;
    void parmsToCstrm() override;
    void constToOstrm() override;

private:
    CrcUnit& unit;
};

// The position of a CRC in kMeasuredCrcs; a name not there does not compile where it is used.
constexpr std::size_t crcIndex(const char* name) {
    std::size_t i = 0;
    while (std::string_view(kMeasuredCrcs[i].name) != name)
        ++i;
    return i;
}

// The three callbacks of CRC crc on unit's arguments.
template <std::size_t crc, CrcUnit& unit>
struct CrcCallbacks {
    static int call() { return kMeasuredCrcs[crc].call(unit.pSrc, unit.len, unit.dst); }
    static kqResult loop(int n, long long* ticks) {
        return zpTimeLoop<call>(n, ticks, kMeasuredCrcs[crc].name);
    }
    static kqResult stat(int* count, long long* ticks, int inner) {
        return zpTimeStat<call>(count, ticks, inner, kMeasuredCrcs[crc].name);
    }
};

// Makes and registers the test of CRC crc; the test list owns it from here.
template <class Test, std::size_t crc, CrcUnit& unit>
bool regCrcTest(const char* sourcePath, const char* tag) {
    using F = CrcCallbacks<crc, unit>;
    return kqRegTest(
        new Test(unit, F::call, F::loop, F::stat, kMeasuredCrcs[crc].name, sourcePath, tag));
}
