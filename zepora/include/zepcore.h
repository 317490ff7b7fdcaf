#ifndef ZEPCORE_H
#define ZEPCORE_H
/* Processor services of the core library: features, raw processor identification, caches,
   threads, status texts, tick counters and the x87/SSE control registers. */

#include "zepdefs.h"

/* Bits of the processor-feature mask. */
#define zepCPUID_MMX 0x1ULL
#define zepCPUID_SSE 0x2ULL
#define zepCPUID_SSE2 0x4ULL
#define zepCPUID_SSE3 0x8ULL
#define zepCPUID_SSSE3 0x10ULL
#define zepCPUID_MOVBE 0x20ULL
#define zepCPUID_SSE41 0x40ULL
#define zepCPUID_SSE42 0x80ULL
#define zepCPUID_AVX 0x100ULL
#define zepAVX_ENABLEDBYOS 0x200ULL
#define zepCPUID_AES 0x400ULL
#define zepCPUID_CLMUL 0x800ULL
#define zepCPUID_RDRAND 0x2000ULL
#define zepCPUID_F16C 0x4000ULL
#define zepCPUID_AVX2 0x8000ULL
#define zepCPUID_ADCOX 0x10000ULL
#define zepCPUID_RDSEED 0x20000ULL
#define zepCPUID_PREFETCHW 0x40000ULL
#define zepCPUID_SHA 0x80000ULL
#define zepCPUID_AVX512F 0x100000ULL
#define zepCPUID_AVX512CD 0x200000ULL
#define zepCPUID_AVX512ER 0x400000ULL
#define zepCPUID_AVX512PF 0x800000ULL
#define zepCPUID_AVX512BW 0x1000000ULL
#define zepCPUID_AVX512DQ 0x2000000ULL
#define zepCPUID_AVX512VL 0x4000000ULL
#define zepCPUID_AVX512VBMI 0x8000000ULL
#define zepCPUID_MPX 0x10000000ULL
#define zepCPUID_AVX512_4FMADDPS 0x20000000ULL
#define zepCPUID_AVX512_4VNNIW 0x40000000ULL
#define zepCPUID_AVX512IFMA 0x100000000ULL
#define zepAVX512_ENABLEDBYOS 0x200000000ULL
#define zepCPUID_AVX512VPOPCNTDQ 0x400000000ULL
#define zepCPUID_AVX512_BITALG 0x800000000ULL
#define zepCPUID_AVX512_FP16 0x1000000000ULL

/* The request word of raw processor identification: the letters "ZEPCPUID", little-endian.
   Letters have bit 6 set, so the word has bit 62 set, far above every feature bit: a mask holding
   it makes zepGetCpuFeatures answer the processor-identification leaf regs[0], subleaf regs[2]
   with EAX, EBX, ECX, EDX in regs (all zero on a processor without the instruction). */
#define ZEP_CPUID_REQUEST                                                                          \
    ((Zep64u)'Z' | (Zep64u)'E' << 8 | (Zep64u)'P' << 16 | (Zep64u)'C' << 24 | (Zep64u)'P' << 32 |  \
     (Zep64u)'U' << 40 | (Zep64u)'I' << 48 | (Zep64u)'D' << 56)

/* Operations of zepFpuSsx4VN, on the calling thread's registers; the SSE ones do nothing and
   give 0 on a processor without SSE, and so does an unknown operation. */
enum {
    zepFpuSetControl = 1, /* x87 control word = value where mask has ones; gives the new word */
    zepFpuGetControl = 2, /* gives the x87 control word */
    zepFpuGetStatus = 3,  /* gives the x87 status word */
    zepFpuClearFlags = 4, /* clears the x87 exception flags without raising one; gives 0 */
    zepSsxSetControl = 5, /* MXCSR = value where mask has ones it accepts; gives the new MXCSR */
    zepSsxGetControl = 6, /* gives MXCSR */
    zepSsxClearFlags = 7  /* clears the MXCSR exception flags; gives the new MXCSR */
};

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the detected features to *mask, or with regs and *mask ZEP_CPUID_REQUEST a raw leaf. */
ZEP_API ZepStatus zepGetCpuFeatures(Zep64u* mask, unsigned int regs[4]);

/* The features the library uses: the detected ones until zepSetCpuFeatures chooses others. */
ZEP_API Zep64u zepGetEnabledCpuFeatures(void);

/* Writes the byte size of the largest cache to *bytes; zepStsCacheInfoErr when none is known. */
ZEP_API ZepStatus zepGetMaxCacheSizeB(int* bytes);

/* A static text for every status number, never null: "Unknown status" for unknown numbers. */
ZEP_API const char* zepGetStatusString(ZepStatus status);

/* Enables every detected feature; always zepStsNoErr. */
ZEP_API ZepStatus zepInit(void);

/* Enables exactly mask's features; zepStsCpuFeatureErr, nothing changed, for any not detected. */
ZEP_API ZepStatus zepSetCpuFeatures(Zep64u mask);

/* Sets the number of threads the library may use; zepStsNumThreadsErr for n below 1. */
ZEP_API ZepStatus zepSetNumThreads(int n);

/* Writes the number of threads the library may use (1 until set) to *n. */
ZEP_API ZepStatus zepGetNumThreads(int* n);

/* Tick count before a span: earlier work has completed, later work starts after the read. */
ZEP_API Zep64u zepStartTsc(void);

/* Tick count after a span, once the span's work has completed. */
ZEP_API Zep64u zepStopTsc(void);

/* As zepStartTsc; pairs with zepStopTscp. */
ZEP_API Zep64u zepStartTscp(void);

/* As zepStopTsc, read with the waiting read instruction where the processor has it. */
ZEP_API Zep64u zepStopTscp(void);

/* The tick count, unfenced, for spans of a second or more. */
ZEP_API Zep64u zepGetCpuClocks(void);

/* Runs x87/SSE register operation op (zepFpuSetControl and the others above) with value, mask. */
ZEP_API unsigned int zepFpuSsx4VN(unsigned int op, unsigned int value, unsigned int mask);

#ifdef __cplusplus
}
#endif

#endif
