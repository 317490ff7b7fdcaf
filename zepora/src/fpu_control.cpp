// The x87 and SSE control and status registers of the calling thread.
#include "cpu_id.h"
#include "zepcore.h"

namespace {

// The six exception flags, bits 5-0 of MXCSR.
constexpr unsigned int kMxcsrFlags = 0x3F;
// A zero mask in the FXSAVE image means the processor predates the field: all but DAZ (0x40).
constexpr unsigned int kDefaultMxcsrMask = 0xFFBF;
// FXSAVE writes the MXCSR mask into bytes 28 to 31 of its 512-byte, 16-aligned image.
constexpr int kMxcsrMaskOffset = 28;

struct alignas(16) FxsaveImage {
    unsigned char bytes[512];
};

unsigned int x87Control() {
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

unsigned int setX87Control(unsigned int value, unsigned int mask) {
    const unsigned short word =
        static_cast<unsigned short>((x87Control() & ~mask) | (value & mask));
    __asm__ volatile("fldcw %0" : : "m"(word));
    return word;
}

unsigned int x87Status() {
    unsigned short word;
    __asm__ volatile("fnstsw %0" : "=m"(word));
    return word;
}

// The no-wait form: a pending unmasked exception is not raised by the clear itself.
void clearX87Flags() {
    __asm__ volatile("fnclex");
}

bool hasSse() {
    static const bool present = (zep::detectedFeatures() & zepCPUID_SSE) != 0;
    return present;
}

// LDMXCSR faults on a bit the processor does not accept, so writes keep to these bits.
unsigned int computeMxcsrMask() {
    FxsaveImage image{};
    __asm__ volatile("fxsave %0" : "=m"(image));
    unsigned int mask = 0;
    for (int i = 3; i >= 0; --i)
        mask = mask << 8 | image.bytes[kMxcsrMaskOffset + i];
    return mask != 0 ? mask : kDefaultMxcsrMask;
}

unsigned int mxcsrMask() {
    static const unsigned int mask = computeMxcsrMask();
    return mask;
}

unsigned int mxcsr() {
    unsigned int word;
    __asm__ volatile("stmxcsr %0" : "=m"(word));
    return word;
}

unsigned int loadMxcsr(unsigned int word) {
    __asm__ volatile("ldmxcsr %0" : : "m"(word));
    return word;
}

unsigned int setMxcsr(unsigned int value, unsigned int mask) {
    const unsigned int accepted = mask & mxcsrMask();
    return loadMxcsr((mxcsr() & ~accepted) | (value & accepted));
}

unsigned int sseOperation(unsigned int op, unsigned int value, unsigned int mask) {
    if (!hasSse())
        return 0;
    switch (op) {
    case zepSsxSetControl:
        return setMxcsr(value, mask);
    case zepSsxGetControl:
        return mxcsr();
    default:
        return loadMxcsr(mxcsr() & ~kMxcsrFlags);
    }
}

} // namespace

extern "C" unsigned int zepFpuSsx4VN(unsigned int op, unsigned int value, unsigned int mask) {
    switch (op) {
    case zepFpuSetControl:
        return setX87Control(value, mask);
    case zepFpuGetControl:
        return x87Control();
    case zepFpuGetStatus:
        return x87Status();
    case zepFpuClearFlags:
        clearX87Flags();
        return 0;
    case zepSsxSetControl:
    case zepSsxGetControl:
    case zepSsxClearFlags:
        return sseOperation(op, value, mask);
    default:
        return 0;
    }
}
