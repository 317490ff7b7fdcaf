#pragma once
// Services about the machine the harness runs on: the measuring priority, the processor
// count, the host and operating-system names, one processor-identification leaf and the size
// of the largest cache.
#include "zepdefs.h"

#include <cstddef>
#include <sys/utsname.h>

// Sets the priority for timed runs: 0 leaves it, 1 high, 2 normal, 3 low; only root changes it.
void kqSetPriority(int p);
// Puts back the priority the last kqSetPriority found, once.
void kqResetPriority();
// The number of processors online; 1 when the system cannot tell.
int kqGetNumOfProcessors();

// The system's count of processors online (0 or below when it cannot tell), or a replacement
// put in by a test; null puts the system's back. Returns the query in force before.
using kqProcessorCountQuery = long (*)();
kqProcessorCountQuery kqSetProcessorCountQuery(kqProcessorCountQuery query);
// gethostname, or a replacement; null puts gethostname back. Returns the one in force before.
using kqHostNameQuery = int (*)(char* name, std::size_t size);
kqHostNameQuery kqSetHostNameQuery(kqHostNameQuery query);
// uname, or a replacement; null puts uname back. Returns the one in force before.
using kqSystemNamesQuery = int (*)(utsname* names);
kqSystemNamesQuery kqSetSystemNamesQuery(kqSystemNamesQuery query);

// The host name, read when built; empty when the system cannot tell.
class kqHost {
public:
    char text[1024];

    kqHost();
    operator const char*() const { return text; }
};

// The operating system as "name (release, machine)", read when built; empty when the system
// cannot tell.
class kqOS {
public:
    char text[1024];

    kqOS();
    // The text of the names given.
    explicit kqOS(const utsname& names);
    operator const char*() const { return text; }
};

// The four results of one processor-identification leaf; four zeros for a leaf above the
// highest leaf of its range.
class CPUID {
public:
    // The library's feature query in its raw mode, or a replacement put in by a test.
    using RawQuery = ZepStatus (*)(Zep64u* mask, unsigned int regs[4]);

    unsigned int regs[4]; // EAX, EBX, ECX, EDX

    CPUID(unsigned int leaf, unsigned int subleaf);

    // Bits hi down to lo (31 >= hi >= lo >= 0) of word i (0 EAX to 3 EDX), shifted to bit 0.
    unsigned int getBits(int i, int hi, int lo) const;
    // Bit n of word i.
    unsigned int getBit(int i, int n) const { return getBits(i, n, n); }
    // Byte k (0 lowest to 3) of word i.
    unsigned int getByte(int i, int k) const { return getBits(i, 8 * k + 7, 8 * k); }
};

// Routes every CPUID request through query (null puts the library's back); returns the query in
// force before.
CPUID::RawQuery kqSetCpuidQuery(CPUID::RawQuery query);

// The size in bytes of the largest cache: the library's answer, else the largest cache that
// Intel's cache leaf 4 lists; 0 when neither gives one.
int kqGetMaxCacheSizeB();
// The library's cache query that kqGetMaxCacheSizeB() asks first, or a replacement; null puts
// the library's back. Returns the query in force before.
using kqMaxCacheQuery = ZepStatus (*)(int* size);
kqMaxCacheQuery kqSetMaxCacheQuery(kqMaxCacheQuery query);
// The same with the library's cache query given.
int kqGetMaxCacheSizeB(ZepStatus (*libraryQuery)(int* size));
