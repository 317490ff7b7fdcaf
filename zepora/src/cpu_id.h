#pragma once
// The processor-identification instruction and the facts derived from it, each asked once.
#include "zepdefs.h"

namespace zep {

enum CpuidRegister { kEax, kEbx, kEcx, kEdx };

struct CpuidResult {
    unsigned int reg[4];
    bool bit(CpuidRegister r, int n) const { return (reg[r] >> n) & 1u; }
};

// The four results of one leaf; all zero on a processor without the instruction.
CpuidResult cpuid(unsigned int leaf, unsigned int subleaf);

// The results of a leaf, or all zero when it lies above the highest leaf of its range.
CpuidResult cpuidIfPresent(unsigned int leaf, unsigned int subleaf);

// The highest standard leaf, 0 without the instruction.
unsigned int highestStandardLeaf();

// The highest extended leaf, 0 when the processor has no extended range.
unsigned int highestExtendedLeaf();

// The feature mask of the processor and its operating system, detected at the first call.
Zep64u detectedFeatures();

// Whether the waiting tick-count read (RDTSCP) exists, found at the first call.
bool hasRdtscp();

// Whether the processor is AMD's, or Hygon's on AMD's design: both describe their caches in AMD's
// extended leaves, not in Intel's leaf 4. Found at the first call.
bool isAmdDesign();

} // namespace zep
