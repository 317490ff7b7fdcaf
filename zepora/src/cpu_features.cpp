// The feature queries and the library's choice of enabled features.
#include "cpu_id.h"
#include "zepcore.h"

namespace {

// The enabled mask starts as the detected one at its first use, not from a static constructor:
// the harness asks before main.
Zep64u& enabledFeatures() {
    static Zep64u mask = zep::detectedFeatures();
    return mask;
}

} // namespace

extern "C" {

ZepStatus zepGetCpuFeatures(Zep64u* mask, unsigned int regs[4]) {
    if (mask == nullptr)
        return zepStsNullPtrErr;
    if (regs != nullptr && *mask == ZEP_CPUID_REQUEST) {
        const zep::CpuidResult r = zep::cpuid(regs[zep::kEax], regs[zep::kEcx]);
        for (int i = 0; i < 4; ++i)
            regs[i] = r.reg[i];
        return zepStsNoErr;
    }
    *mask = zep::detectedFeatures();
    return zepStsNoErr;
}

Zep64u zepGetEnabledCpuFeatures(void) {
    return enabledFeatures();
}

ZepStatus zepInit(void) {
    enabledFeatures() = zep::detectedFeatures();
    return zepStsNoErr;
}

ZepStatus zepSetCpuFeatures(Zep64u mask) {
    if ((mask & ~zep::detectedFeatures()) != 0)
        return zepStsCpuFeatureErr;
    enabledFeatures() = mask;
    return zepStsNoErr;
}

} // extern "C"
