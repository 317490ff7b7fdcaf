#ifndef ZEPDEFS_H
#define ZEPDEFS_H
/* Types, status numbers and the export marker shared by the Zepora libraries. */

#if defined(__GNUC__)
#define ZEP_API __attribute__((visibility("default")))
#else
#define ZEP_API
#endif

typedef unsigned long long Zep64u;

/* 0 success, below 0 failure, above 0 a note. */
typedef int ZepStatus;

/* -2 is never returned: callers take it to mean that no library is bound. */
enum {
    zepStsNoErr = 0,
    zepStsNullPtrErr = -1,    /* a pointer the call reads or writes through is null */
    zepStsSizeErr = -3,       /* a negative length */
    zepStsBitOffsetErr = -4,  /* a bit offset outside 0..7 */
    zepStsPolyErr = -5,       /* a CRC polynomial of degree outside 1..32 */
    zepStsInitErr = -6,       /* a CRC start value wider than the polynomial's degree */
    zepStsCpuFeatureErr = -7, /* a feature the processor lacks */
    zepStsNumThreadsErr = -8, /* a thread count below 1 */
    zepStsCacheInfoErr = -9   /* no cache size known */
};

#endif
