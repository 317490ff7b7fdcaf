#include "kqcacheiter.h"

#include "zepcore.h"

#include <algorithm>
#include <climits>

namespace {

kqCacheSizeQuery cacheQuery = zepGetMaxCacheSizeB;

// The in-cache upper bound and the out-of-cache lower bound, as fractions of the cache: a
// margin on either side keeps the two modes clearly apart.
constexpr double kInCacheHigh = 0.9;
constexpr double kOutOfCacheLow = 1.05;
// The in-cache lower bound first, and where it drops when the window proves too narrow.
constexpr double kLowFactor = 0.1;
constexpr double kLowFactorWide = 0.01;
// Keeps a lowFactor already at kLowFactorWide from passing the "still above" test by rounding.
constexpr double kLowFactorEpsilon = 0.0001;

// A fraction of the cache size, truncated; computed in 64 bits and kept in the int range.
int windowBound(int cache, double factor) {
    const long long bound = static_cast<long long>(cache * factor);
    return static_cast<int>(std::min<long long>(bound, INT_MAX));
}

// The power of two k for which size * 2^k is the largest such multiple strictly below target.
int exponentBelow(long long size, long long target) {
    int k = 0;
    for (; size <= target; size *= 2)
        ++k;
    for (; size >= target; size >>= 1)
        --k;
    return k;
}

kqString sizeNote(const kqString& comment, const kqString& value, const char* what, int size,
                  const char* relation, int bound) {
    kqString note;
    note << "      " << comment << " try: cacheParm=" << value << what << size << relation << bound
         << "\n";
    return note;
}

} // namespace

kqCacheSizeQuery kqSetCacheSizeQuery(kqCacheSizeQuery query) {
    const kqCacheSizeQuery previous = cacheQuery;
    cacheQuery = query != nullptr ? query : zepGetMaxCacheSizeB;
    return previous;
}

kqCacheIterator::kqCacheIterator(kqParameter& cacheParm, kqObject* object, kqResizeFunc resizeFunc)
    : cacheParm(&cacheParm), object(object), attempts(0), objectSize(0), totalSize(0),
      lastTooBig(false), lowFactor(kLowFactor), resizeFunc(resizeFunc) {
    init(kInCache, "cacheIterator", "");
    add(kInCache);
    add(kOutOfCache);
}

bool kqCacheIterator::nextValue() {
    attempts = 0;
    info = "";
    lowFactor = kLowFactor;
    if (!kqIterator<int>::nextValue())
        return false;
    return cacheParm->firstValue();
}

bool kqCacheIterator::repeatValue() {
    if (++attempts >= kMaxAttempts)
        return false;
    return setNewValue();
}

bool kqCacheIterator::setNewValueToParm(int, int, bool) {
    return false;
}

bool kqCacheIterator::validateSize() {
    objectSize = getObjectSize();
    totalSize = getTotalSize();
    if (objectSize == 0)
        objectSize = totalSize;
    const bool tooSmall = lowSize() > objectSize;
    const bool tooBig = highSize() < totalSize;
    if (!tooSmall && !tooBig) {
        attempts = 0;
        info = "";
        return true;
    }
    kqString note;
    if (tooSmall)
        note << sizeNote(getComment(), cacheParm->valueString(),
                         object != nullptr ? " objectSize=" : " totalSize=", objectSize, " < ",
                         lowSize());
    if (tooBig)
        note << sizeNote(getComment(), cacheParm->valueString(), " totalSize=", totalSize, " > ",
                         highSize());
    info << note;
    g_ostrm << MSG_PERF << note << MSG_END;
    const bool canWiden = lowFactor - kLowFactorEpsilon > kLowFactorWide;
    if (tooSmall && tooBig) {
        // The object alone is too small while all data together are too big.
        if (canWiden)
            lowFactor = kLowFactorWide;
        else
            attempts = kMaxAttempts;
    } else if (tooSmall && attempts > 1 && lastTooBig) {
        // The resizing jumps across the window.
        if (canWiden) {
            lowFactor = kLowFactorWide;
            return validateSize();
        }
        attempts = kMaxAttempts;
    }
    lastTooBig = tooBig;
    return false;
}

// Halving too-big data towards a bound of 0 or less would never end: that is a failure.
bool kqCacheIterator::setNewValue() {
    const bool tooBig = highSize() < totalSize;
    const int size = tooBig ? totalSize : objectSize;
    const int target = tooBig ? highSize() : lowSize();
    if (target <= 0)
        return false;
    const bool step = attempts > 1;
    if (resizeFunc != nullptr)
        return resizeFunc(cacheParm, size, target, step);
    return setNewValueToParm(size, target, step);
}

kqString kqCacheIterator::getComment() const {
    switch (value()) {
    case kInCache:
        return "inCache";
    case kOutOfCache:
        return "outofCache";
    default:
        return "";
    }
}

int kqCacheIterator::lowSize() const {
    return windowBound(cacheSize(), value() == kInCache ? lowFactor : kOutOfCacheLow);
}

int kqCacheIterator::highSize() const {
    return value() == kInCache ? windowBound(cacheSize(), kInCacheHigh) : INT_MAX;
}

int kqCacheIterator::cacheSize() {
    int size = 0;
    return cacheQuery(&size) == zepStsNoErr ? size : 0;
}

int kqCacheIterator::getObjectSize() const {
    return object != nullptr ? object->objectSize() : 0;
}

int kqCacheIterator::getTotalSize() {
    long long total = 0;
    int size = 0;
    for (void* block = kqMallocFirst(&size, nullptr); block != nullptr;
         block = kqMallocNext(&size, nullptr))
        total += size;
    return static_cast<int>(std::min<long long>(total, INT_MAX));
}

void kqCacheIterator::outputInfo() const {
    if (g_ostrm.outLevel < MSG_PERF)
        g_ostrm << MSG_FAIL << info << MSG_END;
}

bool kqCacheIteratorInt::setNewValueToParm(int size, int target, bool step) {
    return resizeWrapped(updateValue, size, target, step);
}

// Computed in 64 bits, so that a doubling past the int range is seen instead of wrapping.
bool kqCacheIteratorInt::updateValue(int& v, int size, int target, bool step) {
    if (target <= 0)
        return false;
    long long scaled = 0;
    if (step) {
        scaled = size < target ? 2LL * v : v >> 1;
    } else {
        if (size <= 0)
            return false;
        const int k = exponentBelow(size, target);
        scaled = k >= 0 ? static_cast<long long>(v) * (1LL << k) : static_cast<long long>(v) >> -k;
    }
    if (scaled < INT_MIN || scaled > INT_MAX)
        return false;
    v = static_cast<int>(scaled);
    return v > 0;
}
