#pragma once
// The nine CRC calls and the six lengths the harness measures: the CRC test units' callbacks
// (sources/zepe/perf/crc_unit.h) and the benchmark time these calls, and the floor probe
// (tools/floor_probe) makes one window per function and length. It lives beside the benchmark
// because it needs only the stand-in's zepe.h: the harness already builds on the stand-in, and
// the stand-in must not build on the harness.
#include "zepe.h"

#include <array>
#include <cstddef>

// The harness's VectorLength steps (sources/zepe/perf/zpe.cpp): from the first length, each
// four times the one before, up to the last; bits for the bit-input forms, bytes for the others.
constexpr int kFirstVectorLength = 32;
constexpr int kLastVectorLength = 32768;
constexpr int kVectorLengthFactor = 4;

constexpr std::size_t vectorLengthCount() {
    std::size_t count = 0;
    for (long long length = kFirstVectorLength; length <= kLastVectorLength;
         length *= kVectorLengthFactor)
        ++count;
    return count;
}

// The VectorLength values, shortest first.
constexpr std::array<int, vectorLengthCount()> vectorLengths() {
    std::array<int, vectorLengthCount()> lengths{};
    int length = kFirstVectorLength;
    for (int& entry : lengths) {
        entry = length;
        length *= kVectorLengthFactor;
    }
    return lengths;
}
constexpr auto kVectorLengths = vectorLengths();

using MeasuredCrcCall = ZepStatus (*)(const unsigned char* src, int length, unsigned char* dst);

struct MeasuredCrc {
    const char* name;
    bool bitInput;
    MeasuredCrcCall call;
};

// A bit-input form over the bits from bit 0 of the source, written from bit 0 of the result.
template <ZepStatus (*crc)(const unsigned char*, int, unsigned char*, int, int)>
ZepStatus fromBitZero(const unsigned char* src, int lenBits, unsigned char* dst) {
    return crc(src, 0, dst, 0, lenBits);
}

// The calls as the harness makes them, in its order: offsets 0, polynomial 0x11021, start 0.
constexpr MeasuredCrc kMeasuredCrcs[] = {
    {"zepsCRC24a_1u", true, fromBitZero<zepsCRC24a_1u>},
    {"zepsCRC24b_1u", true, fromBitZero<zepsCRC24b_1u>},
    {"zepsCRC24c_1u", true, fromBitZero<zepsCRC24c_1u>},
    {"zepsCRC16_1u", true, fromBitZero<zepsCRC16_1u>},
    {"zepsCRC24a_8u", false, zepsCRC24a_8u},
    {"zepsCRC24b_8u", false, zepsCRC24b_8u},
    {"zepsCRC24c_8u", false, zepsCRC24c_8u},
    {"zepsCRC16_8u", false, zepsCRC16_8u},
    {"zepsCRC_8u", false,
     [](const unsigned char* s, int n, unsigned char* d) {
         return zepsCRC_8u(s, n, 0x11021, 0, 0, d);
     }},
};

// The bytes a call at this length reads; the harness gives the bit-input forms one spare byte.
constexpr std::size_t sourceBytes(const MeasuredCrc& crc, int length) {
    return static_cast<std::size_t>(crc.bitInput ? (length >> 3) + 1 : length);
}
