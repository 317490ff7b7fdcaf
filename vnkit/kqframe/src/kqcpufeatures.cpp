/*
 * Maps the -T labels to processor-feature masks and back, using one constant table. cpuFeatures
 * splits a comma list and ORs together the masks of the labels it finds. cpuName and cpuLabel look
 * a mask up, and optimizedList prints every row for the help. Lookups scan the table from the top,
 * so where several rows share a mask the earliest row answers. A compile-time check keeps every
 * row printable as an optimisation, and nothing here holds state between calls.
 */
#include "kqcpufeatures.h"

#include <cstring>
#include <vector>

namespace {

// One table row: the label typed after -T, the mask it stands for, and the name that the help and
// cpuName print.
struct CpuFeature {
    const char* label;
    unsigned long long mask;
    const char* name;
};

// Instruction sets first (MMX to SSE42, AVX and AVX2 with the sets below them), then the
// library's variants with the sets each requires. Lookups by mask take the first row.
constexpr CpuFeature cpuFeatureArray[] = {
    {"MMX", 0x1, "Tovak(R) Architecture MMX technology supported"},
    {"SSE", 0x3, "Tovak(R) Streaming SIMD Extensions"},
    {"SSE2", 0x7, "Tovak(R) Streaming SIMD Extensions 2"},
    {"SSE3", 0xf, "Tovak(R) Streaming SIMD Extensions 3"},
    {"SSSE3", 0x1f, "Supplemental Streaming SIMD Extensions 3"},
    {"MOVBE", 0x3f, "Tovak(R) MOVBE instruction"},
    {"SSE41", 0x5f, "Tovak(R) Streaming SIMD Extensions 4.1"},
    {"SSE42", 0xdf, "Tovak(R) Streaming SIMD Extensions 4.2"},
    {"AVX", 0x1df, "Tovak(R) Advanced Vector Extensions instruction set"},
    {"AES", 0x400, "Tovak(R) AES new instructions"},
    {"CLMUL", 0x800, "Tovak(R) CLMUL instruction"},
    {"RDRAND", 0x2000, "Tovak(R) RDRAND instruction"},
    {"F16C", 0x4000, "Tovak(R) F16C new instructions"},
    {"AVX2", 0x81df, "Tovak(R) Advanced Vector Extensions 2 instruction set"},
    {"ADCOX", 0x10000, "Tovak(R) ADOX/ADCX new instructions"},
    {"RDSEED", 0x20000, "Tovak(R) RDSEED instruction"},
    {"PREFETCHW", 0x40000, "Tovak(R) PREFETCHW instruction"},
    {"SHA", 0x80000, "Tovak(R) SHA new instructions"},
    {"AVX512F", 0x100000, "Tovak(R) Advanced Vector Extensions 512 foundation instruction set"},
    {"AVX512CD", 0x200000,
     "Tovak(R) Advanced Vector Extensions 512 CD (Conflict Detection) instruction set"},
    {"AVX512ER", 0x400000, "Tovak(R) Advanced Vector Extensions 512 ER instruction set"},
    {"AVX512PF", 0x800000, "Tovak(R) Advanced Vector Extensions 512 PF instruction set"},
    {"AVX512BW", 0x1000000, "Tovak(R) Advanced Vector Extensions 512 BW instruction set"},
    {"AVX512DQ", 0x2000000, "Tovak(R) Advanced Vector Extensions 512 DQ instruction set"},
    {"AVX512VL", 0x4000000, "Tovak(R) Advanced Vector Extensions 512 VL instruction set"},
    {"AVX512VBMI", 0x8000000,
     "Tovak(R) Advanced Vector Extensions 512 Bit Manipulation instructions"},
    {"MPX", 0x10000000, "Tovak(R) Memory Protection Extensions"},
    {"AVX512_4FMADDPS", 0x20000000,
     "Tovak(R) Advanced Vector Extensions 512 DL floating-point single precision"},
    {"AVX512_4VNNIW", 0x40000000,
     "Tovak(R) Advanced Vector Extensions 512 DL enhanced word variable precision"},
    {"AVX512IFMA", 0x100000000,
     "Tovak(R) Advanced Vector Extensions 512 IFMA (PMADD52) instruction set"},
    {"QVD", 0x80000000, "Tovak(R) QVD instruction set"},
    {"AVX512VPOPCNTDQ", 0x400000000,
     "Tovak(R) Advanced Vector Extensions 512 VPOPCNTDQ instruction set"},
    {"AVX512_BITALG", 0x800000000,
     "Tovak(R) Advanced Vector Extensions 512 BITALG instruction set"},
    {"AVX512_FP16", 0x1000000000,
     "Tovak(R) Advanced Vector Extensions 512 16-bit floating point (FP16) instruction set"},
    {"Q0", 0x3, "Tovak(R) ZEP Q0 library version"},
    {"Q1", 0x7, "Tovak(R) ZEP Q1 library version"},
    {"Q2", 0xf, "Tovak(R) ZEP Q2 library version"},
    {"Q3", 0x3f, "Tovak(R) ZEP Q3 library version"},
    {"Q4", 0x3f, "Tovak(R) ZEP Q4 library version"},
    {"Q5", 0xdf, "Tovak(R) ZEP Q5 library version"},
    {"Q6", 0xdf, "Tovak(R) ZEP Q6 library version"},
    {"Q5+", 0x6cdf, "Tovak(R) ZEP Q5+ library version"},
    {"Q6+", 0x6cdf, "Tovak(R) ZEP Q6+ library version"},
    {"Q7", 0x1df, "Tovak(R) ZEP Q7 library version"},
    {"Q8", 0x1df, "Tovak(R) ZEP Q8 library version"},
    {"Q7+", 0x6ddf, "Tovak(R) ZEP Q7+ library version"},
    {"Q8+", 0x6ddf, "Tovak(R) ZEP Q8+ library version"},
    {"Q9", 0x81df, "Tovak(R) ZEP Q9 library version"},
    {"R1", 0x81df, "Tovak(R) ZEP R1 library version"},
    {"Q9+", 0xfeddf, "Tovak(R) ZEP Q9+ library version"},
    {"R1+", 0xfeddf, "Tovak(R) ZEP R1+ library version"},
    {"R2", 0xf081df, "Tovak(R) ZEP R2 library version"},
    {"R2+", 0xf7eddf, "Tovak(R) ZEP R2+ library version"},
    {"R3", 0x73081df, "Tovak(R) ZEP R3 library version"},
    {"R3+", 0x737eddf, "Tovak(R) ZEP R3+ library version"},
    {"RWT", 0x10f3feddf, "Tovak(R) ZEP RWT library version"},
    {"FP16", 0x110f3feddf, "Tovak(R) ZEP future CPU library version"},
};

constexpr int kLabelWidth = 9; // the longest common label, "PREFETCHW", needs no padding

// Compares character by character until the prefix ends; a shorter text fails at its terminating
// zero, so the scan never passes it. Being constexpr lets the static_assert below use it.
constexpr bool beginsWith(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

// Every row is an optimisation: the help's other forms, "non optimized code" for a row without
// features and no line for a "Techno..." name, would need their own lines in optimizedList().
constexpr bool everyRowIsOptimized() {
    for (const CpuFeature& row : cpuFeatureArray)
        if (row.mask == 0 || beginsWith(row.name, "Techno"))
            return false;
    return true;
}
// A row with mask 0 or a name starting "Techno" stops the build here rather than printing a
// misleading help line.
static_assert(everyRowIsOptimized(), "optimizedList() prints every row as an optimisation");

// The texts between the separators, untrimmed, empty ones kept: one more than the separators.
std::vector<kqString> split(const kqString& text, char separator) {
    // Example: "SSE,,AES," gives "SSE", "", "AES" and "", which is four pieces for three commas;
    // an empty list gives one empty piece.
    std::vector<kqString> pieces;
    int start = 0;
    for (int end = text.find(separator); end != kqString::npos; end = text.find(separator, start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The labels in the table are all distinct, so the first row with an equal label is the only one.
const CpuFeature* rowOfLabel(const kqString& label) {
    for (const CpuFeature& row : cpuFeatureArray)
        if (label == row.label)
            return &row;
    return nullptr;
}

// Several rows share a mask, and the scan returns the first: 0x3 finds "SSE" before "Q0", 0x81df
// finds "AVX2" before "Q9" and "R1", and 0x6cdf finds "Q5+" before "Q6+".
const CpuFeature* rowOfMask(unsigned long long mask) {
    for (const CpuFeature& row : cpuFeatureArray)
        if (row.mask == mask)
            return &row;
    return nullptr;
}

} // namespace

// Example: "SSE,AES" gives 0x3 | 0x400 = 0x403, while "Q5,AVX" gives 0xdf | 0x1df = 0x1df because
// the variant's mask lies inside the instruction set's. A piece such as "XYZ" or an empty one adds
// nothing.
unsigned long long kqCpuFeatures::cpuFeatures(kqString list) {
    unsigned long long mask = 0;
    for (const kqString& piece : split(list, ','))
        if (const CpuFeature* row = rowOfLabel(piece))
            mask |= row->mask;
    return mask;
}

kqString kqCpuFeatures::optimizedList() {
    kqString text;
    for (const CpuFeature& row : cpuFeatureArray) {
        kqString label = row.label;
        // Labels shorter than kLabelWidth get trailing spaces, so "MMX" becomes "MMX      :
        // optimized for ...". Longer ones such as "AVX512VPOPCNTDQ" are not cut, so their colon
        // sits further right.
        if (label.length < kLabelWidth)
            label.resize(kLabelWidth, ' ');
        text << label << ": optimized for " << row.name << "\n";
    }
    return text;
}

// No row has mask 0, which the static_assert enforces, so cpuName(0) is always "Unknown processor"
// and cpuLabel(0) is always "Undefined".
kqString kqCpuFeatures::cpuName(unsigned long long mask) {
    const CpuFeature* row = rowOfMask(mask);
    return row != nullptr ? row->name : "Unknown processor";
}

// Follows the same first-row rule as cpuName: cpuLabel(0xdf) is "SSE42", never "Q5" or "Q6".
kqString kqCpuFeatures::cpuLabel(unsigned long long mask) {
    const CpuFeature* row = rowOfMask(mask);
    return row != nullptr ? row->label : "Undefined";
}
