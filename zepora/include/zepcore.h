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
   Letters have bit 6 set, so the word has bit 62 set, far above every feature bit. */
#define ZEP_CPUID_REQUEST                                                                          \
    ((Zep64u)'Z' | (Zep64u)'E' << 8 | (Zep64u)'P' << 16 | (Zep64u)'C' << 24 | (Zep64u)'P' << 32 |  \
     (Zep64u)'U' << 40 | (Zep64u)'I' << 48 | (Zep64u)'D' << 56)

/* Operations of zepFpuSsx4VN. */
enum {
    zepFpuSetControl = 1,
    zepFpuGetControl = 2,
    zepFpuGetStatus = 3,
    zepFpuClearFlags = 4,
    zepSsxSetControl = 5,
    zepSsxGetControl = 6,
    zepSsxClearFlags = 7
};

#ifdef __cplusplus
extern "C" {
#endif

/* regs null: writes the detected feature mask to *pMask. *pMask equal to ZEP_CPUID_REQUEST:
   runs the processor identification of leaf regs[0], subleaf regs[2] and writes EAX, EBX, ECX,
   EDX into regs[0..3] (all zero on a processor without it), leaving *pMask. Any other mask with
   regs given: as with regs null, regs untouched. pMask null: zepStsNullPtrErr. */
ZEP_API ZepStatus zepGetCpuFeatures(Zep64u* pMask, unsigned int regs[4]);

/* The feature mask the library's functions use: the detected mask until zepSetCpuFeatures
   accepts another, and again after zepInit. */
ZEP_API Zep64u zepGetEnabledCpuFeatures(void);

/* Writes the size in bytes of the largest cache to *pSize; zepStsCacheInfoErr when no size is
   known, zepStsNullPtrErr for a null pSize. */
ZEP_API ZepStatus zepGetMaxCacheSizeB(int* pSize);

/* A static text for every status number, never null; unknown numbers read "Unknown status". */
ZEP_API const char* zepGetStatusString(ZepStatus status);

/* Enables every detected feature; always zepStsNoErr. */
ZEP_API ZepStatus zepInit(void);

/* Enables exactly the features of mask; a mask with a feature the processor lacks gives
   zepStsCpuFeatureErr and leaves the enabled mask as it was. */
ZEP_API ZepStatus zepSetCpuFeatures(Zep64u mask);

/* Sets the number of threads the library may use; below 1 gives zepStsNumThreadsErr. */
ZEP_API ZepStatus zepSetNumThreads(int numThreads);

/* Writes the number of threads the library may use (1 until set); null gives
   zepStsNullPtrErr. */
ZEP_API ZepStatus zepGetNumThreads(int* pNumThreads);

/* Tick count read before a measured span: earlier work completes first, later work starts after
   the read. */
ZEP_API Zep64u zepStartTsc(void);

/* Tick count read after a measured span, once the span's work has completed. */
ZEP_API Zep64u zepStopTsc(void);

/* As zepStartTsc; pairs with zepStopTscp. */
ZEP_API Zep64u zepStartTscp(void);

/* Tick count read with the waiting read instruction after a measured span; where the processor
   lacks that instruction, the same as zepStopTsc. */
ZEP_API Zep64u zepStopTscp(void);

/* The tick count, unfenced, for spans of a second or more. */
ZEP_API Zep64u zepGetCpuClocks(void);

/* x87 and SSE control, by operation: 1 sets the x87 control word where mask has ones and returns
   the new word; 2 returns the x87 control word; 3 the x87 status word; 4 clears the x87
   exception flags and returns 0; 5 sets MXCSR where mask (limited to the bits the processor
   accepts) has ones and returns the new MXCSR; 6 returns MXCSR; 7 clears the MXCSR exception
   flags and returns the new MXCSR. Operations 5 to 7 without SSE, and unknown operations, do
   nothing and return 0. */
ZEP_API unsigned int zepFpuSsx4VN(unsigned int op, unsigned int value, unsigned int mask);

#ifdef __cplusplus
}
#endif

#endif
