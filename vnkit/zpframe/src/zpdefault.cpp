#include "zpdefault.h"

#include "kqtest.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr char kScaleFactorName[] = "ScaleFactor";
constexpr int kScaleFactors[] = {0, 1, 2, -1};
// The one value of a function without scaling.
constexpr int kNoScale = 0;
// The descriptor marks of a function that takes a scale factor.
constexpr const char* kScaledMarks[] = {"Sfs", "Fix"};

// One decimal int of a size text from p; false when none is there or it leaves the int range.
bool readDimension(const char*& p, int& value) {
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || read < INT_MIN || read > INT_MAX)
        return false;
    value = static_cast<int>(read);
    p = end;
    return true;
}

const char* skipBlanks(const char* p) {
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// v times 2 to the power k, a right shift for k below 0. |k| stays below 17 (the area's
// doublings and halvings between 1 and INT_MAX are shared by two counters), so no overflow.
long long scaledDimension(long long v, int k) {
    return k > 0 ? v * (1LL << k) : v >> -k;
}

bool isPositiveInt(long long v) {
    return v > 0 && v <= INT_MAX;
}

} // namespace

bool operator==(ZepiSize a, ZepiSize b) {
    return a.width == b.width && a.height == b.height;
}

bool operator<(ZepiSize a, ZepiSize b) {
    return a.width < b.width || a.height < b.height;
}

kqString& operator<<(kqString& s, ZepiSize size) {
    return s << size.width << "x" << size.height;
}

ZepiSize& operator<<(ZepiSize& target, kqString& text) {
    ZepiSize read{0, 0};
    const char* p = text.data;
    text.error = !readDimension(p, read.width);
    if (!text.error) {
        p = skipBlanks(p);
        text.error = (*p != 'x' && *p != 'X') || !readDimension(++p, read.height);
    }
    if (!text.error)
        text.error = *skipBlanks(p) != '\0';
    if (!text.error)
        target = read;
    return target;
}

int zpScaleIterator::colmIndex() const {
    return kqTest::m_numParmsColm - 1;
}

bool zpScaleIterator::isScaled(zpFunc func) {
    const kqString descr = func.descrName();
    for (const char* mark : kScaledMarks)
        if (descr.found(mark))
            return true;
    return false;
}

void zpScaleIterator::init(kqString funcName) {
    scaled = isScaled(zpFunc(funcName));
    reset();
    deprecatedValues.erase(deprecatedValues.head, deprecatedValues.sentinel);
    deprecatedTexts.erase(deprecatedTexts.head, deprecatedTexts.sentinel);
    replacement = "";
    kqDefault_NSC<int>::init(0, scaled ? kScaleFactorName : "", "");
    if (!scaled) {
        add(kNoScale);
        return;
    }
    for (const int value : kScaleFactors)
        add(value);
}

void zpScaleIterator::init(kqString funcName, int a) {
    initWithValues(funcName, {a});
}

void zpScaleIterator::init(kqString funcName, int a, int b) {
    initWithValues(funcName, {a, b});
}

void zpScaleIterator::init(kqString funcName, int a, int b, int c) {
    initWithValues(funcName, {a, b, c});
}

void zpScaleIterator::init(kqString funcName, int a, int b, int c, int d) {
    initWithValues(funcName, {a, b, c, d});
}

void zpScaleIterator::init(kqString funcName, int a, int b, int c, int d, int e) {
    initWithValues(funcName, {a, b, c, d, e});
}

void zpScaleIterator::init(kqString funcName, int a, int b, int c, int d, int e, int f) {
    initWithValues(funcName, {a, b, c, d, e, f});
}

void zpScaleIterator::initWithValues(const kqString& funcName, std::initializer_list<int> values) {
    init(funcName);
    if (!scaled)
        return;
    erase(head, sentinel);
    for (const int value : values)
        add(value);
}

bool kqCacheIteratorSize::setNewValueToParm(int size, int target, bool step) {
    return resizeWrapped(updateValue, size, target, step);
}

// Computed in 64 bits, so that a doubling past the int range is seen instead of wrapping; a
// target of 0 or less would halve the size to 0 and then loop for ever.
bool kqCacheIteratorSize::updateValue(ZepiSize& s, int size, int target, bool step) {
    if (target <= 0)
        return false;
    long long width = s.width;
    long long height = s.height;
    if (step) {
        if (size < target)
            (width <= height ? width : height) *= 2;
        else
            (width > height ? width : height) >>= 1;
    } else {
        if (size <= 0)
            return false;
        int kw = 0;
        int kh = 0;
        long long area = size;
        for (; area <= target; area *= 2)
            ++(kw <= kh ? kw : kh);
        for (; area >= target; area >>= 1)
            --(kw > kh ? kw : kh);
        width = scaledDimension(width, kw);
        height = scaledDimension(height, kh);
    }
    if (!isPositiveInt(width) || !isPositiveInt(height))
        return false;
    s = {static_cast<int>(width), static_cast<int>(height)};
    return true;
}
