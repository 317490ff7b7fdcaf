#pragma once
// A stand-in for the x87 and SSE registers behind the watch's operation-coded call: it keeps
// its own words, records every call, and puts back the call it replaced and the default masks
// when the test ends.
#include "hook_guard.h"
#include "kqctrl87.h"
#include "zepcore.h"

#include <ostream>
#include <vector>

inline bool processorHasSse() {
    Zep64u features = 0;
    zepGetCpuFeatures(&features, nullptr);
    return (features & zepCPUID_SSE) != 0;
}

struct FpuCall {
    unsigned int op;
    unsigned int value;
    unsigned int mask;
    bool operator==(const FpuCall& other) const {
        return op == other.op && value == other.value && mask == other.mask;
    }
};

inline std::ostream& operator<<(std::ostream& out, const FpuCall& call) {
    return out << std::hex << "{op " << call.op << ", 0x" << call.value << ", 0x" << call.mask
               << "}";
}

class FakeFpu {
public:
    // As the registers read after a processor reset.
    unsigned int cw = 0x37F;
    unsigned int sw = 0;
    unsigned int mxcsr = 0x1F80;
    std::vector<FpuCall> calls;

    FakeFpu()
        : saved87(vn87Base::Exception), savedSSX(vnSSXBase::Exception),
          hook(kqSetFpuSsxCall, dispatch) {
        active = this;
    }
    ~FakeFpu() {
        active = nullptr;
        vn87Base::Exception = saved87;
        vnSSXBase::Exception = savedSSX;
    }
    FakeFpu(const FakeFpu&) = delete;
    FakeFpu& operator=(const FakeFpu&) = delete;

    // Whether any recorded call is one of the SSE operations 5 to 7.
    bool touchedSse() const {
        for (const FpuCall& call : calls)
            if (call.op >= 5 && call.op <= 7)
                return true;
        return false;
    }

private:
    static inline FakeFpu* active = nullptr;
    unsigned int saved87;
    unsigned int savedSSX;
    HookGuard<kqFpuSsxCall> hook;

    static unsigned int dispatch(unsigned int op, unsigned int value, unsigned int mask) {
        return active->apply(op, value, mask);
    }

    static unsigned int masked(unsigned int word, unsigned int value, unsigned int mask) {
        return (word & ~mask) | (value & mask);
    }

    // The exception flags, the summary bit and the busy bit of the x87 status word.
    static constexpr unsigned int kX87Cleared = 0x80FF;
    static constexpr unsigned int kSsxFlags = 0x3F;

    unsigned int apply(unsigned int op, unsigned int value, unsigned int mask) {
        calls.push_back({op, value, mask});
        switch (op) {
        case 1:
            return cw = masked(cw, value, mask);
        case 2:
            return cw;
        case 3:
            return sw;
        case 4:
            sw &= ~kX87Cleared;
            return 0;
        case 5:
            return mxcsr = masked(mxcsr, value, mask);
        case 6:
            return mxcsr;
        case 7:
            return mxcsr &= ~kSsxFlags;
        default:
            return 0;
        }
    }
};
