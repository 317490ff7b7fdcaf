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
    zepStsNullPtrErr = -1,
    zepStsSizeErr = -3,
    zepStsBitOffsetErr = -4,
    zepStsPolyErr = -5,
    zepStsInitErr = -6,
    zepStsCpuFeatureErr = -7,
    zepStsNumThreadsErr = -8,
    zepStsCacheInfoErr = -9
};

#endif
