#pragma once
// The labels of -T: each names an instruction set or an optimisation variant of the library
// with the processor-feature mask it stands for.
#include "kqstring.h"

class kqCpuFeatures {
public:
    // The OR of the masks of the labels in a comma-separated list; pieces are compared whole and
    // case-sensitively, and a piece that names no label adds nothing. 0 when none matches.
    static unsigned long long cpuFeatures(kqString list);
    // One line per label for the -T help: the label padded to 9, ": optimized for " and its name.
    static kqString optimizedList();
    // The name of the first label whose mask is exactly mask, else "Unknown processor".
    static kqString cpuName(unsigned long long mask);
    // The first label whose mask is exactly mask, else "Undefined".
    static kqString cpuLabel(unsigned long long mask);
};
