/*
 * Moves values into and out of the bytes of one typed element, and prints elements. Each read and
 * write copies part number 0 or 1 at an offset of that index times the part's size, so a complex
 * element's imaginary part follows its real part. The writers vet the full code with isKnown and
 * then switch on the real part type. A double reaches integer widths through the saturating zpTo*
 * conversions, and an exact integer reaches them by plain truncation to the width.
 */
#include "zpelement.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kWidthMask = 0xFF; // the width in bits sits in the low byte of a type code
constexpr int kBitsPerByte = 8;

// zpElementSize, zpStoreElement and zpLoadElement check this first, so a code with stray bits,
// such as 8 | zpComplexBit, gives size 0, no write or a false load.
bool isKnown(zpType type) {
    switch (type) {
    case zp8u:
    case zp8s:
    case zp8sc:
    case zp16u:
    case zp16uc:
    case zp16s:
    case zp16sc:
    case zp32u:
    case zp32s:
    case zp32sc:
    case zp32f:
    case zp32fc:
    case zp64u:
    case zp64s:
    case zp64sc:
    case zp64f:
    case zp64fc:
        return true;
    default:
        return false;
    }
}

bool isComplex(zpType type) {
    return (type & zpComplexBit) != 0;
}

// The type of one part of an element: the complex bit dropped.
zpType partType(zpType type) {
    return static_cast<zpType>(type & ~zpComplexBit);
}

template <typename T>
T load(const void* p, int part) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(p) + part * sizeof(T), sizeof(T));
    return value;
}

template <typename T>
void store(void* p, int part, T value) {
    std::memcpy(static_cast<unsigned char*>(p) + part * sizeof(T), &value, sizeof(T));
}

// The bits of each width from a double, by the conversion rule of each element type.
struct FromDouble {
    double v;
    // Narrow widths go through the int32 saturation and then keep the low bits: 300.7 truncates to
    // 300 and is stored in 8 bits as 44, and -1.0 is stored as 0xFF.
    uint8_t to8() const { return static_cast<uint8_t>(zpToInt32(v)); }
    uint16_t to16() const { return static_cast<uint16_t>(zpToInt32(v)); }
    uint32_t to32u() const { return zpToUint32(v); }
    // Signed 32 bits saturate at the int32 bounds before their pattern is taken as unsigned, so
    // 3e9 is stored as 0x7FFFFFFF, while to32u would keep 3000000000.
    uint32_t to32s() const { return static_cast<uint32_t>(zpToInt32(v)); }
    uint64_t to64u() const { return zpToUint64(v); }
    uint64_t to64s() const { return static_cast<uint64_t>(zpToInt64(v)); }
    float to32f() const { return static_cast<float>(v); }
    double to64f() const { return v; }
};

// The same from an exact integer: the low bits of each width.
struct FromInteger {
    long long v;
    // Nothing saturates here: 300 is stored in 8 bits as 44, and 2^40 in 32 bits as 0.
    uint8_t to8() const { return static_cast<uint8_t>(v); }
    uint16_t to16() const { return static_cast<uint16_t>(v); }
    uint32_t to32u() const { return static_cast<uint32_t>(v); }
    uint32_t to32s() const { return static_cast<uint32_t>(v); }
    uint64_t to64u() const { return static_cast<uint64_t>(v); }
    uint64_t to64s() const { return static_cast<uint64_t>(v); }
    float to32f() const { return static_cast<float>(v); }
    double to64f() const { return static_cast<double>(v); }
};

// Signed and unsigned parts of one width share a bit pattern, so each width stores unsigned.
template <typename Value>
void storePart(zpType type, void* p, int part, const Value& value) {
    // Called only with a real part type; a code outside the ten real ones stores nothing.
    switch (type) {
    case zp8u:
    case zp8s:
        return store(p, part, value.to8());
    case zp16u:
    case zp16s:
        return store(p, part, value.to16());
    case zp32u:
        return store(p, part, value.to32u());
    case zp32s:
        return store(p, part, value.to32s());
    case zp64u:
        return store(p, part, value.to64u());
    case zp64s:
        return store(p, part, value.to64s());
    case zp32f:
        return store(p, part, value.to32f());
    case zp64f:
        return store(p, part, value.to64f());
    default:
        return;
    }
}

template <typename Value>
void storeElement(zpType type, void* p, const Value& re, const Value& im) {
    // The check is made on the full code because partType would turn an unknown complex code such
    // as 8 | zpComplexBit into the known zp8u.
    if (!isKnown(type))
        return;
    storePart(partType(type), p, 0, re);
    if (isComplex(type))
        storePart(partType(type), p, 1, im);
}

// The 64-bit integers can exceed the 53-bit mantissa of a double, so values beyond 2^53 in
// magnitude may come back rounded; the narrower integers and the floats convert exactly.
double loadPart(zpType type, const void* p, int part) {
    switch (type) {
    case zp8u:
        return load<uint8_t>(p, part);
    case zp8s:
        return load<int8_t>(p, part);
    case zp16u:
        return load<uint16_t>(p, part);
    case zp16s:
        return load<int16_t>(p, part);
    case zp32u:
        return load<uint32_t>(p, part);
    case zp32s:
        return load<int32_t>(p, part);
    case zp64u:
        return static_cast<double>(load<uint64_t>(p, part));
    case zp64s:
        return static_cast<double>(load<int64_t>(p, part));
    case zp32f:
        return load<float>(p, part);
    case zp64f:
        return load<double>(p, part);
    default:
        return 0;
    }
}

} // namespace

int zpElementSize(zpType type) {
    if (!isKnown(type))
        return 0;
    // The low byte holds the width in bits: zp32fc (32 | float | complex) gives 4 bytes a part and
    // 8 in all, and zp8s gives 1.
    const int partSize = (type & kWidthMask) / kBitsPerByte;
    return isComplex(type) ? 2 * partSize : partSize;
}

bool zpIsFloat(zpType type) {
    return (type & zpFloatBit) != 0;
}

int32_t zpToInt32(double value) {
    if (std::isnan(value))
        return 0;
    // Everything from 2^31 up saturates, +infinity included, because converting such a double to
    // int32 is undefined in C++. 3e9 gives 2147483647, and -3.7 truncates to -3.
    if (value >= 0x1p31)
        return std::numeric_limits<int32_t>::max();
    // Down to -2^31 - 1 exclusive the truncation still fits.
    if (value <= -0x1p31 - 1)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t zpToUint32(double value) {
    if (std::isnan(value))
        return 0;
    // Negative values wrap through the int32 path instead of clamping at 0: -1e10 saturates to
    // INT32_MIN and comes out as 2147483648.
    if (value < 0x1p31)
        return static_cast<uint32_t>(zpToInt32(value));
    // Between 2^31 and 2^32 the direct truncation fits: 3e9 gives 3000000000.
    if (value >= 0x1p32)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

int64_t zpToInt64(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 0x1p63)
        return std::numeric_limits<int64_t>::max();
    // The next double below -2^63 is far below it: every truncation from -2^63 up fits.
    if (value < -0x1p63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

uint64_t zpToUint64(double value) {
    // Unlike zpToUint32, negative values clamp to 0. Values between -1 and 0 truncate to 0 anyway,
    // so only -1 and below need this test.
    if (std::isnan(value) || value <= -1)
        return 0;
    if (value >= 0x1p64)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

void zpStoreElement(zpType type, void* p, double re, double im) {
    storeElement(type, p, FromDouble{re}, FromDouble{im});
}

void zpStoreElement_64s(zpType type, void* p, long long re, long long im) {
    storeElement(type, p, FromInteger{re}, FromInteger{im});
}

bool zpLoadElement(zpType type, const void* p, double& re, double& im) {
    if (!isKnown(type))
        return false;
    re = loadPart(partType(type), p, 0);
    if (isComplex(type))
        im = loadPart(partType(type), p, 1);
    return true;
}

void zpFormatElement(zpType type, const void* p, char (&text)[kElementTextSize]) {
    constexpr size_t n = kElementTextSize;
    // Cleared first, so an unknown type, which falls to the default case, leaves empty text.
    text[0] = '\0';
    switch (type) {
    case zp8u:
        // Each type has a fixed pad so that its values line up in columns. A signed field is one
        // wider than its unsigned one to hold the sign (%4u for 8u, %5d for 8s), except at 64
        // bits, where both are 24 wide.
        std::snprintf(text, n, "%4u", unsigned{load<uint8_t>(p, 0)});
        return;
    case zp16u:
        std::snprintf(text, n, "%6u", unsigned{load<uint16_t>(p, 0)});
        return;
    case zp32u:
        std::snprintf(text, n, "%11u", unsigned{load<uint32_t>(p, 0)});
        return;
    case zp64u:
        std::snprintf(text, n, "%24llu", static_cast<unsigned long long>(load<uint64_t>(p, 0)));
        return;
    case zp8s:
        std::snprintf(text, n, "%5d", int{load<int8_t>(p, 0)});
        return;
    case zp16s:
        std::snprintf(text, n, "%7d", int{load<int16_t>(p, 0)});
        return;
    case zp32s:
        std::snprintf(text, n, "%12d", int{load<int32_t>(p, 0)});
        return;
    case zp64s:
        std::snprintf(text, n, "%24lld", static_cast<long long>(load<int64_t>(p, 0)));
        return;
    case zp32f:
        std::snprintf(text, n, "%14.6g", double{load<float>(p, 0)});
        return;
    case zp64f:
        std::snprintf(text, n, "%20.12g", load<double>(p, 0));
        return;
    // Complex forms print both parts at the real width inside " (re,im)". The widest, 64sc, needs
    // 52 characters plus the terminator.
    case zp8sc:
        std::snprintf(text, n, " (%5d,%5d)", int{load<int8_t>(p, 0)}, int{load<int8_t>(p, 1)});
        return;
    case zp16sc:
        std::snprintf(text, n, " (%7d,%7d)", int{load<int16_t>(p, 0)}, int{load<int16_t>(p, 1)});
        return;
    case zp16uc:
        std::snprintf(text, n, " (%6u,%6u)", unsigned{load<uint16_t>(p, 0)},
                      unsigned{load<uint16_t>(p, 1)});
        return;
    case zp32sc:
        std::snprintf(text, n, " (%12d,%12d)", int{load<int32_t>(p, 0)}, int{load<int32_t>(p, 1)});
        return;
    case zp64sc:
        std::snprintf(text, n, " (%24lld,%24lld)", static_cast<long long>(load<int64_t>(p, 0)),
                      static_cast<long long>(load<int64_t>(p, 1)));
        return;
    case zp32fc:
        std::snprintf(text, n, " (%14.6g,%14.6g)", double{load<float>(p, 0)},
                      double{load<float>(p, 1)});
        return;
    case zp64fc:
        std::snprintf(text, n, " (%20.12g,%20.12g)", load<double>(p, 0), load<double>(p, 1));
        return;
    default:
        return;
    }
}
