// The fills of zpVector: every value reaches an element through the conversion rule of its type
// (zpStoreElement), and a vector without a block, a count below 1 or an unknown type writes
// nothing.
#include "zprandom.h"
#include "zpvector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDefaultFloat = 1.00001; // not 1, so that a float result shows its rounding
constexpr double kDefaultInteger = 2;
constexpr int kRampDivisorWithoutBlock = 256;
constexpr double kHalfPi = 1.5707963267948966;
// Very nearly 2^-32, but this literal is what scales the draws: a seed keeps giving the data it
// always gave.
constexpr double kDrawScale = 2.3283064365387e-10;

// The 64-bit signed bounds are written as exact integers, which the doubles ±2^63 are not.
bool isSigned64(zpType type) {
    return type == zp64s || type == zp64sc;
}

template <typename Write>
void eachElement(zpType type, void* p, int count, Write write) {
    const int step = zpElementSize(type);
    if (p == nullptr || count < 1 || step == 0)
        return;
    auto* element = static_cast<unsigned char*>(p);
    for (int i = 0; i < count; ++i, element += step)
        write(element, i);
}

} // namespace

double zpVector::defaultValue() const {
    return zpIsFloat(type) ? kDefaultFloat : kDefaultInteger;
}

void zpVector::setConst() {
    const double v = defaultValue();
    setConst(v, v);
}

void zpVector::setConst(double re, double im) {
    setDataConst(data, length, re, im);
}

void zpVector::setConst_64s(long long re, long long im) {
    setDataConst_64s(data, length, re, im);
}

void zpVector::setMinValue() {
    setDataBound(data, length, false, true);
}

void zpVector::setMaxValue() {
    setDataBound(data, length, true, true);
}

void zpVector::setJaehne() {
    setJaehne(zpIsFloat(type) ? 1.0 : (maxValue() - minValue()) * 0.5);
}

void zpVector::setJaehne(double magn) {
    setVectorJaehne(data, length, magn);
}

void zpVector::setSequence(double a, double b) {
    if (length == 1)
        return setConst(a, 0);
    setSequence(a, b, (b - a) / (length - 1), true);
}

void zpVector::setSequence(double start, double end, double step, bool wrap) {
    setDataSequence(data, length, start, end, step, wrap ? 1.0 : 0.0);
}

void zpVector::setRandom() {
    if (zpIsFloat(type))
        return setRandom(-1.0, 1.0);
    setRandom(minValue(), maxValue());
}

void zpVector::setRandom(double lo, double hi) {
    setDataRandom(data, length, lo, hi);
}

void zpVector::setRandom(double lo, double hi, unsigned seed) {
    m_seed = seed;
    setRandom(lo, hi);
}

// The ramp steps by (b - a) / length and never reaches b; integer ramps climb at least by 1.
void zpVector::setVector(SetMode mode, double a, double b) {
    switch (mode) {
    case modeDefault:
        return setConst();
    case modeZero:
        return setConst(0, 0);
    case modeOne:
        return setConst(1, 0);
    case modeMax:
        return setMaxValue();
    case modeMin:
        return setMinValue();
    case modeConst:
        return setConst(a, b);
    case modeRandom:
        return a == b ? setRandom() : setRandom(a, b);
    case modeRamp: {
        const double step = (b - a) / (length > 0 ? length : kRampDivisorWithoutBlock);
        return setSequence(a, b, zpIsFloat(type) ? step : std::max(step, 1.0), true);
    }
    }
}

// One element: the bounds and the ramp fill the real part only; an equal random range is the
// type's whole range, the floating types' too.
void zpVector::setIndex(int i, SetMode mode, double a, double b) {
    unsigned char* p = getPointerAt(i);
    switch (mode) {
    case modeDefault:
        return setDataConst(p, 1, defaultValue(), defaultValue());
    case modeZero:
        return setDataConst(p, 1, 0, 0);
    case modeOne:
        return setDataConst(p, 1, 1, 0);
    case modeMax:
        return setDataBound(p, 1, true, false);
    case modeMin:
        return setDataBound(p, 1, false, false);
    case modeConst:
        return setDataConst(p, 1, a, b);
    case modeRandom:
        return a == b ? setDataRandom(p, 1, minValue(), maxValue()) : setDataRandom(p, 1, a, b);
    case modeRamp:
        return setDataConst(p, 1, a, 0);
    }
}

void zpVector::setDataConst(void* p, int count, double re, double im) const {
    eachElement(type, p, count,
                [&](unsigned char* element, int) { zpStoreElement(type, element, re, im); });
}

void zpVector::setDataConst_64s(void* p, int count, long long re, long long im) const {
    eachElement(type, p, count,
                [&](unsigned char* element, int) { zpStoreElement_64s(type, element, re, im); });
}

void zpVector::setDataBound(void* p, int count, bool largest, bool bothParts) const {
    if (isSigned64(type)) {
        const long long bound =
            largest ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
        return setDataConst_64s(p, count, bound, bothParts ? bound : 0);
    }
    const double bound = largest ? maxValue() : minValue();
    setDataConst(p, count, bound, bothParts ? bound : 0);
}

void zpVector::setDataSequence(void* p, int count, double start, double end, double step,
                               double wrap) const {
    const double lo = std::max(start, minValue());
    const double hi = std::min(end, maxValue());
    double v = lo;
    eachElement(type, p, count, [&](unsigned char* element, int) {
        zpStoreElement(type, element, v, v);
        const double next = v + step;
        v = next > hi ? (wrap != 0 ? lo : hi) : next;
    });
}

bool zpVector::updateJaehneMagn(double& magn, double& offset) const {
    if (magn < 0)
        return false;
    magn = std::min(magn, (maxValue() - minValue()) / 2);
    const bool centred = (type & (zpSignedBit | zpFloatBit)) != 0;
    offset = centred ? 0 : (minValue() + maxValue()) / 2;
    return true;
}

// Element i gets sin((pi/2 / count) * i * i): a chirp whose frequency rises along the vector.
void zpVector::setVectorJaehne(void* p, int count, double magn) const {
    double offset = 0;
    if (!updateJaehneMagn(magn, offset))
        return;
    const double rate = kHalfPi / count;
    eachElement(type, p, count, [&](unsigned char* element, int i) {
        const double v = std::sin(rate * i * i) * magn + offset;
        zpStoreElement(type, element, v, v);
    });
}

void zpVector::setDataRandom(void* p, int count, double lo, double hi) const {
    lo = std::max(lo, minValue());
    hi = std::min(hi, maxValue());
    const double scale = (hi - lo) * kDrawScale;
    const double mid = (lo + hi) * 0.5;
    zpRandom generator(m_seed);
    const bool complex = (type & zpComplexBit) != 0;
    eachElement(type, p, count, [&](unsigned char* element, int) {
        const double re = generator.next() * scale + mid;
        const double im = complex ? generator.next() * scale + mid : 0;
        zpStoreElement(type, element, re, im);
    });
    m_seed = generator.seed();
}
