#pragma once
// The processor value of the run title: the brand the processor reports, the processor count,
// the clock frequency and the largest cache, as in
// "Intel(R) Xeon(R) CPU @ 2.90GHz, 8x2.9 GHz, Max cache size 32768 K".
#include "kqhost.h"
#include "kqstring.h"

// The brand string of the extended leaves 0x80000002 to 0x80000004 (at most 48 characters, up
// to the first zero byte, blanks kept), asked of the library directly; "Unknown CPU" when the
// processor has no brand leaves or a query fails.
kqString kqGetCpuBrand();
// Routes the brand's queries through query (null: the library's again); the one replaced.
CPUID::RawQuery kqSetBrandQuery(CPUID::RawQuery query);

// Whole MHz below 1000 ("999 MHz"), else GHz with three significant digits ("2.39 GHz").
kqString kqFreqText(int mhz);
// The processor value from the values given: brand, ", ", the count with "x" when above 1, the
// frequency, and ", Max cache size " with the KiB and " K" when the cache size is not 0.
kqString kqCpuText(const kqString& brand, int processors, int mhz, int cacheBytes);
// The processor value of this machine; the first call estimates the frequency (seconds).
kqString kqCpuText();
