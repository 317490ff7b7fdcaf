#include "crc_unit.h"

#include "kqcstream.h"
#include "kqdata.h"
#include "kqstream.h"

namespace {

// The unit name of per-element clocks in strUnit.
constexpr int kPerElement = 1;

} // namespace

// The scale factor comes first: the parameter loop steps the last one fastest.
bool CrcTest::canStart() {
    parms.insert(parms.sentinel, &unit.scaleFactorArg);
    unit.scaleFactorArg.init(funcName);
    unit.scaleFactorArg.fromIStream(g_istrm);
    parms.insert(parms.sentinel, &g_vectorLength);
    unit.src.init(parsedName, argSrc);
    return true;
}

// Bit input: (n >> 3) + 1 bytes hold n bits with a spare byte. A length the allocator refuses
// (none below 1 byte, none beyond int) skips the combination with its message.
bool CrcTest::initData() {
    const int n = g_vectorLength.value();
    const int elements = unit.bitInput ? (n >> 3) + 1 : n;
    if (!unit.src.createVector(elements, modeConst, 1.0, 0.0))
        return false;
    unit.pSrc = unit.src.data;
    unit.len = n;
    unit.scaleFactor = unit.scaleFactorArg.value();
    return true;
}

void CrcTest::flushData() {
    unit.src.deleteVector();
}

double CrcTest::getDivisor() {
    return g_vectorLength.value();
}

kqString CrcTest::getUnit() {
    return strUnit[kPerElement];
}

void CrcTest::parmsToOstrm() {
    unit.scaleFactorArg.toOStream(g_vectorLength.toOStream(g_ostrm));
}

void CrcTest::parmsToCstrm() {
    unit.scaleFactorArg.toCStream(g_vectorLength.toCStream(g_cstrm));
}

void CrcTest::constToOstrm() {
    kqString line("Src [i] = ");
    line << unit.src.getDataString(unit.src.getPointerAt(0), 1) << "\n";
    g_ostrm << line;
}
