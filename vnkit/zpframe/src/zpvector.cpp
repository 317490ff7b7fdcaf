/*
 * The core of zpVector: its construction and naming, the typed views over its one block, the
 * block's allocation through the test allocator and its release, the reserved copy kept on the C
 * heap, element access, the fill bounds of each type, and the text of data dumps. A block exists
 * only between allocateBytes and deleteVector. Every path that replaces or drops it goes through
 * deleteVector, which also drops the reserved copy and nulls the views. A new block therefore
 * never pairs with an old copy or a stale view.
 */
#include "zpvector.h"

#include "kqstream.h"
#include "kqtest.h"

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

// Zero until a test's run sets it; setDataRandom seeds its generator from it and stores back where
// the sequence stopped.
unsigned zpVector::m_seed = 0;

zpVector::zpVector() : zpVector(zpUndef) {}

// data and reservedData start null so that init's deleteVector has nothing to free, and setViews
// nulls every view before any can be read.
zpVector::zpVector(zpType t)
    : data(nullptr), reservedData(nullptr), length(0), name(""), type(zpUndef) {
    setViews(nullptr);
    init(t);
}

zpVector::zpVector(const zpFunc& f, int i) : zpVector() {
    init(f, i);
}

zpVector::zpVector(const zpFunc& f, zpArg a) : zpVector() {
    init(f, a);
}

zpVector::~zpVector() {
    // Called here by name: the derived class is gone, so the virtual call would reach this one.
    zpVector::deleteVector();
}

void zpVector::init(zpType t) {
    deleteVector();
    type = t;
    name = kqString("_") + zpFunc::typeToString(t) + "_";
}

void zpVector::init(const zpFunc& f, int i) {
    init(f.type(i));
    // The channel token follows the trailing underscore of the type part.
    name += f.channelsName(i);
}

void zpVector::init(const zpFunc& f, zpArg a) {
    init(f.type(a));
    name += f.channelsName(a);
}

// All seventeen views are nulled first, so a type change leaves no stale pointer. Then only the
// view matching type takes block, and an unknown type leaves them all null. type must already be
// set when this runs.
void zpVector::setViews(unsigned char* block) {
    p8u = nullptr;
    p16u = nullptr;
    p32u = nullptr;
    p64u = nullptr;
    p8s = nullptr;
    p16s = nullptr;
    p32s = nullptr;
    p64s = nullptr;
    p8sc = nullptr;
    p16sc = nullptr;
    p16uc = nullptr;
    p32sc = nullptr;
    p64sc = nullptr;
    p32f = nullptr;
    p64f = nullptr;
    p32fc = nullptr;
    p64fc = nullptr;
    switch (type) {
    case zp8u:
        p8u = reinterpret_cast<uint8_t*>(block);
        return;
    case zp16u:
        p16u = reinterpret_cast<uint16_t*>(block);
        return;
    case zp32u:
        p32u = reinterpret_cast<uint32_t*>(block);
        return;
    case zp64u:
        p64u = reinterpret_cast<uint64_t*>(block);
        return;
    case zp8s:
        p8s = reinterpret_cast<int8_t*>(block);
        return;
    case zp16s:
        p16s = reinterpret_cast<int16_t*>(block);
        return;
    case zp32s:
        p32s = reinterpret_cast<int32_t*>(block);
        return;
    case zp64s:
        p64s = reinterpret_cast<int64_t*>(block);
        return;
    case zp8sc:
        p8sc = reinterpret_cast<zpComplex<int8_t>*>(block);
        return;
    case zp16sc:
        p16sc = reinterpret_cast<zpComplex<int16_t>*>(block);
        return;
    case zp16uc:
        p16uc = reinterpret_cast<zpComplex<uint16_t>*>(block);
        return;
    case zp32sc:
        p32sc = reinterpret_cast<zpComplex<int32_t>*>(block);
        return;
    case zp64sc:
        p64sc = reinterpret_cast<zpComplex<int64_t>*>(block);
        return;
    case zp32f:
        p32f = reinterpret_cast<float*>(block);
        return;
    case zp64f:
        p64f = reinterpret_cast<double*>(block);
        return;
    case zp32fc:
        p32fc = reinterpret_cast<zpComplex<float>*>(block);
        return;
    case zp64fc:
        p64fc = reinterpret_cast<zpComplex<double>*>(block);
        return;
    default:
        return;
    }
}

int zpVector::objectSize() const {
    return size();
}

kqString zpVector::objectInfo() const {
    kqString info("Vector ");
    info << zpFunc::typeToString(type) << " len=" << length;
    return info;
}

bool zpVector::reserveCopy() {
    if (data == nullptr)
        return false;
    // A repeated call frees the earlier copy first; an empty vector then returns false with no
    // copy left.
    deleteReservedCopy();
    const int bytes = size();
    if (bytes == 0)
        return false;
    // The C heap, not the test allocator, so the copy shows in no memory listing.
    reservedData = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (reservedData == nullptr)
        return false;
    std::memcpy(reservedData, data, bytes);
    return true;
}

bool zpVector::setReservedCopy() {
    if (data == nullptr || reservedData == nullptr)
        return false;
    // Copies size() bytes. This matches the copy only while the block is the one copied, which
    // holds because every new block passes through deleteVector and loses the copy.
    std::memcpy(data, reservedData, size());
    return true;
}

void zpVector::deleteReservedCopy() {
    std::free(reservedData);
    reservedData = nullptr;
}

// The order is release, null, zero the length, drop the copy, then null the views, leaving the
// vector fully empty.
void zpVector::deleteVector() {
    if (data != nullptr)
        kqTest::deallocate(data);
    data = nullptr;
    length = 0;
    deleteReservedCopy();
    setViews(nullptr);
}

kqString zpVector::getString() const {
    return getDataString(data, length);
}

int zpVector::size() const {
    // Uses the name's type token rather than type. For example, length 10 of a 4-byte type gives
    // 40.
    return length * item(name);
}

void* zpVector::getReservedData() {
    return reservedData;
}

double zpVector::getIndex(int i) const {
    return getElement(getPointerAt(i));
}

void zpVector::getIndex(int i, double& re, double& im) const {
    getElement(getPointerAt(i), re, im);
}

void* zpVector::getDataConst() const {
    return data;
}

bool zpVector::allocateVector(int bytes, int align, void* owner) {
    return allocateBytes(bytes, align, owner);
}

bool zpVector::allocateBytes(long long bytes, int align, void* owner) {
    deleteVector();
    // Checked before narrowing to int. A request of 0 bytes fails, and so does 600000000 elements
    // of 8 bytes (4.8e9, above INT_MAX).
    if (bytes < 1 || bytes > INT_MAX) {
        kqString message("-- Memory fail: can't allocate ");
        message << bytes << " bytes\n";
        g_ostrm << MSG_FAIL << message << MSG_END;
        return false;
    }
    // A negative align becomes -1 under byte alignment, else minus the element size, and is passed
    // on to the allocator.
    if (align < 0)
        align = kqGetAlignByByte() ? -1 : -item(name);
    // Recording this vector as owner lets printAllMemoryBlocks cast the owner back to zpVector and
    // print its elements.
    if (owner == nullptr)
        owner = static_cast<kqObject*>(this);
    data = static_cast<unsigned char*>(kqTest::allocate(static_cast<int>(bytes), align, owner));
    if (data == nullptr)
        return false;
    // Zeroed first, so a block never holds leftover bytes before its first fill.
    std::memset(data, 0, bytes);
    setViews(data);
    return true;
}

bool zpVector::createVector(int len, int align, void* owner) {
    if (!allocateBytes(static_cast<long long>(len) * item(name), align, owner))
        return false;
    // length is set only after allocation, because allocateBytes' deleteVector zeroed it. setConst
    // reads length, so it must come after.
    length = len;
    setConst();
    return true;
}

bool zpVector::createVector(int len, int align) {
    return createVector(len, align, nullptr);
}

bool zpVector::createVector(int len, SetMode mode, double a, double b) {
    // An align of -1 takes the configured misalignment.
    if (!createVector(len, -1))
        return false;
    setVector(mode, a, b);
    return true;
}

bool zpVector::createVectorExt(int len, int, SetMode mode, double a, double b) {
    return createVector(len, mode, a, b);
}

int zpVector::item(const zpFunc& name) {
    return zpElementSize(name.type(1));
}

unsigned char* zpVector::getPointerAt(int i) {
    // The non-const form reuses the const one, so the address arithmetic lives in one place.
    return const_cast<unsigned char*>(std::as_const(*this).getPointerAt(i));
}

const unsigned char* zpVector::getPointerAt(int i) const {
    // i is widened before the multiply, so a large index times the element size does not overflow
    // int.
    return data == nullptr ? nullptr : data + static_cast<ptrdiff_t>(i) * item(name);
}

void zpVector::getElement(const void* p, double& re, double& im) const {
    zpLoadElement(type, p, re, im);
}

double zpVector::getElement(const void* p) const {
    double re = 0;
    double im = 0;
    getElement(p, re, im);
    // Starts from 0, so an unknown type, which writes neither part, returns 0.
    return re;
}

double zpVector::getMinValue(zpType t) {
    switch (t) {
    case zp8u:
    case zp16u:
    case zp16uc:
    case zp32u:
    case zp64u:
        return 0;
    case zp8s:
    case zp8sc:
        return -128;
    case zp16s:
    case zp16sc:
        return -32768;
    case zp32s:
    case zp32sc:
        // Exactly -2^31; the 64-bit bound -2^63 below is likewise exact in a double.
        return -2147483648.0;
    case zp64s:
    case zp64sc:
        return -0x1p63;
    case zp32f:
    case zp32fc:
        return -MAXABS_32F;
    case zp64f:
    case zp64fc:
        return -MAXABS_64F;
    default:
        return 0;
    }
}

// The 64-bit integer types top out at the double 2^63, the nearest to their true maximum.
double zpVector::getMaxValue(zpType t) {
    switch (t) {
    case zp8u:
        return 255;
    case zp16u:
    case zp16uc:
        return 65535;
    case zp32u:
        return 4294967295.0;
    case zp64u:
    case zp64s:
    case zp64sc:
        return 0x1p63;
    case zp8s:
    case zp8sc:
        return 127;
    case zp16s:
    case zp16sc:
        return 32767;
    case zp32s:
    case zp32sc:
        return 2147483647.0;
    case zp32f:
    case zp32fc:
        return MAXABS_32F;
    case zp64f:
    case zp64fc:
        return MAXABS_64F;
    default:
        // With 0 as the minimum, an unknown type has the range 0 to 1.
        return 1;
    }
}

double zpVector::getMinAbsValue(zpType t) {
    switch (t) {
    case zp32f:
    case zp32fc:
        return FLT_MIN;
    case zp64f:
    case zp64fc:
        return DBL_MIN;
    default:
        // A zero element size marks an unknown type.
        return zpElementSize(t) == 0 ? 0 : 1;
    }
}

kqString zpVector::getDataString(zpType t, const void* p, int n) {
    // A step of 0 also stops the loop from reading the same element n times.
    const int step = zpElementSize(t);
    if (p == nullptr || n < 1 || step == 0)
        return kqString();
    // Gathered in a std::string: appending to a kqString one element at a time regrows it.
    std::string text;
    const auto* element = static_cast<const unsigned char*>(p);
    for (int i = 0; i < n; ++i, element += step) {
        char field[kElementTextSize];
        zpFormatElement(t, element, field);
        text += field;
    }
    // A single conversion at the end rather than one per element.
    return kqString(text.c_str());
}

kqString zpVector::getDataString(const void* p, int n) const {
    return getDataString(type, p, n);
}

kqString zpVector::getByteString(const void* p, int n) {
    if (p == nullptr || n < 1)
        return kqString();
    std::string text;
    const auto* byte = static_cast<const unsigned char*>(p);
    for (int i = 0; i < n; ++i) {
        char field[8]; // " %02X" of one byte: four characters and the terminator
        // The byte is widened to unsigned to match %02X; for example, byte 10 gives " 0A".
        std::snprintf(field, sizeof field, " %02X", unsigned{byte[i]});
        text += field;
    }
    return kqString(text.c_str());
}
