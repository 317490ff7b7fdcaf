#pragma once
// The processor's own answers, read in the test process without the library: its identification
// leaves (GCC's <cpuid.h>), the register state the operating system saves (XGETBV) and the MXCSR
// bits it accepts (FXSAVE). Tests hold the library to these, never to the kernel's view, which
// differs from them in guests and under emulators.
#include <array>
#include <cpuid.h>
#include <cstring>
#include <initializer_list>
#include <sched.h>
#include <string>

namespace processor {

// EAX, EBX, ECX, EDX of one leaf.
using Words = std::array<unsigned int, 4>;
enum Register { kEax, kEbx, kEcx, kEdx };

// Whether the leaf lies within the highest leaf of its range.
inline bool hasLeaf(unsigned int leaf) {
    return __get_cpuid_max(leaf & 0x80000000u, nullptr) >= leaf;
}

// The instruction's answer, whatever the leaf; zeros on a processor without the instruction.
inline Words leaf(unsigned int leaf, unsigned int subleaf) {
    Words w{};
    if (__get_cpuid_max(0, nullptr) != 0)
        __cpuid_count(leaf, subleaf, w[kEax], w[kEbx], w[kEcx], w[kEdx]);
    return w;
}

// The answer, or zeros for a leaf above the highest of its range.
inline Words leafIfPresent(unsigned int leaf, unsigned int subleaf) {
    Words w{};
    if (!__get_cpuid_count(leaf, subleaf, &w[kEax], &w[kEbx], &w[kEcx], &w[kEdx]))
        return Words{};
    return w;
}

// Bit n of one register of subleaf 0; clear for a leaf the processor lacks.
inline bool hasBit(unsigned int leaf, Register r, int n) {
    return (leafIfPresent(leaf, 0)[r] >> n) & 1u;
}

// The registers' bytes in the given order, as the processor spells its texts.
inline std::string textOf(const Words& w, std::initializer_list<Register> order) {
    std::string text;
    for (Register r : order)
        text.append(reinterpret_cast<const char*>(&w[r]), sizeof w[r]);
    return text;
}

// The vendor's twelve letters from leaf 0: EBX, EDX, ECX.
inline std::string vendor() {
    return textOf(leaf(0, 0), {kEbx, kEdx, kEcx});
}

// The brand text of leaves 0x80000002 to 0x80000004, up to its terminating zero.
inline std::string brand() {
    std::string text;
    for (unsigned int l = 0x80000002u; l <= 0x80000004u; ++l)
        text += textOf(leafIfPresent(l, 0), {kEax, kEbx, kEcx, kEdx});
    return text.c_str();
}

// XCR0, the register state the operating system saves; 0 until it allows XGETBV (leaf 1 ECX
// bit 27), which faults before.
inline unsigned long long savedState() {
    if (!hasBit(1, kEcx, 27))
        return 0;
    unsigned int low = 0;
    unsigned int high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<unsigned long long>(high) << 32 | low;
}

// The MXCSR bits LDMXCSR accepts: MXCSR_MASK, bytes 28-31 of FXSAVE's 512-byte, 16-aligned image;
// a processor that leaves it 0 accepts all of the low 16 bits but DAZ (0x40).
inline unsigned int mxcsrWritableMask() {
    struct alignas(16) FxsaveImage {
        unsigned char bytes[512];
    } image{};
    __asm__ volatile("fxsave %0" : "=m"(image));
    unsigned int mask = 0;
    std::memcpy(&mask, image.bytes + 28, sizeof mask);
    return mask != 0 ? mask : 0xFFBFu;
}

// Keeps the calling thread on the processor it runs on while in scope: a hybrid processor answers
// some leaves (leaf 4's caches) by core type, so the library's read and the test's compare only on
// one core. Where the system refuses, the thread stays free.
class StayOnThisProcessor {
public:
    StayOnThisProcessor() {
        const int current = sched_getcpu();
        if (current < 0 || sched_getaffinity(0, sizeof saved_, &saved_) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(current, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~StayOnThisProcessor() {
        if (pinned_)
            sched_setaffinity(0, sizeof saved_, &saved_);
    }
    StayOnThisProcessor(const StayOnThisProcessor&) = delete;
    StayOnThisProcessor& operator=(const StayOnThisProcessor&) = delete;

private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

} // namespace processor
