#ifndef ZEPECRCVARIANTS_H
#define ZEPECRCVARIANTS_H
/* The implementations of the e-domain CRCs and what each needs. Every CRC call runs the fastest
   one whose features are all enabled (zepSetCpuFeatures); the table code needs none. */

#include "zepcore.h"

/* Carry-less-multiply folding of 16-byte blocks, four at a time. */
#define ZEPE_CRC_CLMUL_FEATURES (zepCPUID_CLMUL | zepCPUID_SSE41)

/* The same folding with 512-bit registers, sixteen blocks at a time; it also needs a processor
   that reports VPCLMULQDQ (zepeCrcHasVpclmulqdq), which no feature bit carries. The AVX and AVX2
   bits are there because code built for AVX-512 uses their instructions too. */
#define ZEPE_CRC_VCLMUL_FEATURES                                                                   \
    (ZEPE_CRC_CLMUL_FEATURES | zepCPUID_AVX | zepAVX_ENABLEDBYOS | zepCPUID_AVX2 |                 \
     zepCPUID_AVX512F | zepCPUID_AVX512BW | zepAVX512_ENABLEDBYOS)

/* Leaf 7 of the processor identification: ECX bit 10 reports VPCLMULQDQ. */
#define ZEPE_CPUID_LEAF_VPCLMULQDQ 7u
#define ZEPE_CPUID_ECX_VPCLMULQDQ (1u << 10)

/* 1 when the processor reports the 512-bit carry-less multiply (raw leaf 7), else 0. */
static inline int zepeCrcHasVpclmulqdq(void) {
    Zep64u request = ZEP_CPUID_REQUEST;
    unsigned int regs[4] = {0, 0, 0, 0};
    if (zepGetCpuFeatures(&request, regs) != zepStsNoErr || regs[0] < ZEPE_CPUID_LEAF_VPCLMULQDQ)
        return 0;
    regs[0] = ZEPE_CPUID_LEAF_VPCLMULQDQ;
    regs[1] = regs[2] = regs[3] = 0;
    request = ZEP_CPUID_REQUEST;
    if (zepGetCpuFeatures(&request, regs) != zepStsNoErr)
        return 0;
    return (regs[2] & ZEPE_CPUID_ECX_VPCLMULQDQ) != 0;
}

/* One implementation: its name, the features the enabled mask must hold, and 1 when it also
   needs a processor that reports VPCLMULQDQ. */
typedef struct ZepeCrcVariant {
    const char* name;
    Zep64u features;
    int needsVpclmulqdq;
} ZepeCrcVariant;

/* Every implementation, in the order a CRC call tries them: fastest first, down to the table
   code, which needs nothing and so serves every processor. */
static const ZepeCrcVariant zepeCrcVariants[] = {
    {"vclmul", ZEPE_CRC_VCLMUL_FEATURES, 1},
    {"clmul", ZEPE_CRC_CLMUL_FEATURES, 0},
    {"table", 0, 0},
};

#endif
