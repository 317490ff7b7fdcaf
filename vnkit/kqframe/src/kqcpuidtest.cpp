/*
 * Prints the built-in pseudo-test's processor report to g_ostrm: vendor and brand, the leaf 1
 * signature, thread counts, each cache subleaf, an extended L2 block, and a table of the library's
 * detected and enabled feature bits. printInformation calls the printers in that order, and each
 * one queries CPUID afresh. A block is left out when the highest leaf is below the one it needs,
 * or, for the table, when the library's query does not answer 0. printedFlags is the one shared
 * state: the table's header call clears it, each row adds its bit, and the closing call reads it.
 */
#include "kqcpuidtest.h"

#include "kqentrypoints.h"
#include "kqhost.h"
#include "kqreportformat.h"
#include "zepcacheleaf.h"
#include "zepcore.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Leaf 0x80000000 reports the highest extended leaf in EAX, as leaf 0 does for the standard
// leaves; the brand string fills leaves 0x80000002 to 0x80000004.
constexpr unsigned int kExtendedBase = 0x80000000u;
constexpr unsigned int kFirstBrandLeaf = 0x80000002u;
constexpr unsigned int kLastBrandLeaf = 0x80000004u;
constexpr unsigned int kExtendedFeaturesLeaf = 0x80000001u;
constexpr unsigned int kTopologyLeaf = 0xBu;
constexpr unsigned int kSignatureLeaf = 1u;
constexpr int kVendorBytes = 12; // EBX, EDX, ECX of leaf 0
constexpr int kBrandBytes = 48;  // three leaves of four 4-byte words
constexpr const char* kGenuineVendor = "GenuineTovak";

// The rules are as wide as the report's box: its closing column is the last.
constexpr int kRuleWidth = kqReportFormat::kCloseColumn + 1;
using Rule = std::array<char, kRuleWidth + 2>; // the line end and the terminating zero

// Value-initialisation zeroes the array, so after the kRuleWidth characters and the newline the
// last element stays zero and data() reads as a C string.
constexpr Rule rule(char c) {
    Rule text{};
    for (int i = 0; i < kRuleWidth; ++i)
        text[i] = c;
    text[kRuleWidth] = '\n';
    return text;
}

constexpr Rule singleLine = rule('-');
constexpr Rule starLine = rule('*');
constexpr Rule doubleLine = rule('=');

// The library feature bits the feature table has shown since its header.
unsigned long long printedFlags = 0;

// One feature bit of the processor-identification leaves.
struct FeatureFlag {
    unsigned int leaf;
    int reg; // zepLeafEax to zepLeafEdx
    int bit;
    const char* name; // empty for a bit without a name
    const char* description;
};

// There are 32 rows for leaf 1 EDX, 32 for leaf 1 ECX, and 4 extended rows at indices 64 to 67.
constexpr int FeatureFlagsCount = 68;
constexpr int kLeafBits = 32;
// Indexed by bit number; an empty string marks a bit that the table leaves unnamed.
constexpr const char* kLeaf1EdxNames[kLeafBits] = {
    "FPU",  "VME",  "DE",   "PSE", "TSC",  "MSR", "PAE",    "MCE", "CX8",   "APIC", "",
    "SEP",  "MTRR", "PGE",  "MCA", "CMOV", "PAT", "PSE-36", "PSN", "CLFSH", "",     "DS",
    "ACPI", "MMX",  "FXSR", "SSE", "SSE2", "SS",  "MLP",    "TM",  "KX64",  "PBE"};
constexpr const char* kLeaf1EcxNames[kLeafBits] = {
    "SSE3", "PCLMULQDQ", "DTES64",  "MONITOR", "DS-CPL", "VMX",     "SMX",     "PGC",
    "TM2",  "SSSE3",     "CNXT-ID", "",        "FMA",    "CX16",    "xTPR",    "PDCM",
    "",     "",          "DCA",     "SSE4.1",  "SSE4.2", "x2APIC",  "MOVBE",   "POPCNT",
    "",     "AES",       "XSAVE",   "OSXSAVE", "AVX",    "Float16", "RDRRAND", ""};
// Its name in kLeaf1EdxNames is "MLP", which is the name printMultiThreading passes to
// hasFeatureFlag.
constexpr int kMultiThreadingBit = 28; // leaf 1 EDX: more than one logical processor

// Row b holds leaf 1 EDX bit b and row 32 + b holds leaf 1 ECX bit b. This layout is why
// rows[kMultiThreadingBit] is EDX bit 28, and why the four extended rows must come after index 63.
constexpr std::array<FeatureFlag, FeatureFlagsCount> featureFlags() {
    std::array<FeatureFlag, FeatureFlagsCount> rows{};
    for (int b = 0; b < kLeafBits; ++b) {
        rows[b] = {kSignatureLeaf, zepLeafEdx, b, kLeaf1EdxNames[b], ""};
        rows[kLeafBits + b] = {kSignatureLeaf, zepLeafEcx, b, kLeaf1EcxNames[b], ""};
    }
    rows[kMultiThreadingBit].description = "Multi-Threading";
    rows[64] = {kExtendedFeaturesLeaf, zepLeafEdx, 11, "SYSCALL", ""};
    rows[65] = {kExtendedFeaturesLeaf, zepLeafEdx, 20, "XD Bit", ""};
    rows[66] = {kExtendedFeaturesLeaf, zepLeafEdx, 29, "Tovak(R)64", ""};
    rows[67] = {kExtendedFeaturesLeaf, zepLeafEcx, 0, "LAHF", ""};
    return rows;
}

// Built at compile time, so the table costs no start-up work.
constexpr std::array<FeatureFlag, FeatureFlagsCount> FeatureFlags = featureFlags();

// A bit of the table by its name; clear when no row has the name.
bool hasFeatureFlag(const char* name) {
    // Example: "SSE4.1" stops at row 32 + 19 and reads leaf 1 ECX bit 19. Each call runs the CPUID
    // query again.
    for (const FeatureFlag& row : FeatureFlags)
        if (std::strcmp(row.name, name) == 0)
            return CPUID(row.leaf, 0).getBit(row.reg, row.bit) != 0;
    return false;
}

// One value in a C library format.
template <typename T>
kqString printed(const char* format, T value) {
    char text[64]; // the widest field is 30 characters, the longest number 16 digits
    // snprintf cuts a longer result to 63 characters and always terminates it.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Leaf 0 gives its highest standard leaf in EAX. The printers call this repeatedly, and each call
// queries the processor again.
unsigned int maxStandardLeaf() {
    return CPUID(0, 0).regs[zepLeafEax];
}

unsigned int maxExtendedLeaf() {
    return CPUID(kExtendedBase, 0).regs[zepLeafEax];
}

// The words' bytes in the given order, lowest byte first, after what text already holds.
void appendBytes(char* text, int& n, const CPUID& r, std::initializer_list<int> order) {
    for (const int reg : order)
        for (int k = 0; k < 4; ++k)
            text[n++] = static_cast<char>(r.getByte(reg, k));
}

void printHeader() {
    char vendor[kVendorBytes + 1] = {}; // the twelve letters have no terminating zero
    int n = 0;
    appendBytes(vendor, n, CPUID(0, 0), {zepLeafEbx, zepLeafEdx, zepLeafEcx});
    // A brand that fills all 48 bytes has no zero byte: the buffer has one more.
    char brand[kBrandBytes + 1] = {};
    n = 0;
    // Without the brand leaves the buffer stays all zero, and the brand line at the end is left
    // out.
    if (maxExtendedLeaf() >= kLastBrandLeaf)
        for (unsigned int leaf = kFirstBrandLeaf; leaf <= kLastBrandLeaf; ++leaf)
            appendBytes(brand, n, CPUID(leaf, 0), {zepLeafEax, zepLeafEbx, zepLeafEcx, zepLeafEdx});
    g_ostrm << starLine.data() << "    Tovak(R) Processor Identification\n"
            << "    Got by CPUID Instruction Functions\n";
    // strcmp can read vendor as a string only because of the extra zero byte. Any other vendor
    // prints the warning, but the report goes on.
    if (std::strcmp(vendor, kGenuineVendor) != 0)
        g_ostrm << "\n"
                << "    ATTENTION! It is not Genuine Tovak processor.\n"
                << "    Information below may be inadequate.\n";
    g_ostrm << starLine.data() << "\n";
    // "%08X" pads to eight hex digits, so a highest leaf of 0xD prints as "0x0000000D".
    g_ostrm << MSG_PERF << "Largest Standard Function " << printed("0x%08X", maxStandardLeaf())
            << "\n"
            << "Largest Extended Function " << printed("0x%08X", maxExtendedLeaf()) << "\n"
            << MSG_END;
    g_ostrm << "Vendor-ID      " << vendor << "\n";
    if (brand[0] != '\0')
        g_ostrm << "Brand String   " << brand << "\n";
}

void printSignature() {
    // Leaf 1 cannot be read when leaf 0 reports 0 as the highest leaf.
    if (maxStandardLeaf() == 0)
        return;
    const CPUID r(kSignatureLeaf, 0);
    g_ostrm << "\n" << doubleLine.data() << "    Processor Identification Signature\n\n";
    // The family adds the extended family field to the family field, e.g. 15 + 1 = 16. The model
    // puts the extended model above the four model bits, e.g. 9 * 16 + 14 = 158.
    g_ostrm << "Family   " << r.getBits(zepLeafEax, 27, 20) + r.getBits(zepLeafEax, 11, 8) << "\n";
    g_ostrm << "Model    " << r.getBits(zepLeafEax, 19, 16) * 16 + r.getBits(zepLeafEax, 7, 4)
            << "\n";
    g_ostrm << "Stepping " << r.getBits(zepLeafEax, 3, 0) << "\n";
    g_ostrm << "Type     " << r.getBits(zepLeafEax, 13, 12) << "\n";
    // Byte 0 of EBX is printed only when it is nonzero.
    if (r.getByte(zepLeafEbx, 0) != 0)
        g_ostrm << "Brand ID " << printed("0x%02X", r.getByte(zepLeafEbx, 0)) << "\n";
}

struct ThreadCounts {
    unsigned int logical;
    unsigned int cores;
};

// Leaf 0xB's thread level when its first level is set; else leaf 1's count and leaf 4's cores.
ThreadCounts threadCounts() {
    // Without the cache leaf both counts are 1.
    const unsigned int maxStandard = maxStandardLeaf();
    if (maxStandard < ZEP_CACHE_LEAF_INTEL)
        return {1, 1};
    const CPUID smt(kTopologyLeaf, 0);
    // Leaf 0xB is used only when it is present and its subleaf 0 EBX is nonzero. The low 16 bits
    // of subleaf 1's EBX give the logical count, which is halved for cores when bit 1 of subleaf
    // 0's EBX is set: 16 logical become 8 cores, and 1 becomes 0.
    if (maxStandard >= kTopologyLeaf && smt.regs[zepLeafEbx] != 0) {
        const unsigned int logical = CPUID(kTopologyLeaf, 1).getBits(zepLeafEbx, 15, 0);
        return {logical, smt.getBit(zepLeafEbx, 1) != 0 ? logical >> 1 : logical};
    }
    // Otherwise leaf 1 EBX bits 23..16 give the logical count, and the cache leaf's EAX bits
    // 31..26 plus one give the cores; for example, a field of 7 gives 8 cores.
    return {CPUID(kSignatureLeaf, 0).getBits(zepLeafEbx, 23, 16),
            CPUID(ZEP_CACHE_LEAF_INTEL, 0).getBits(zepLeafEax, 31, 26) + 1};
}

void printMultiThreading() {
    if (maxStandardLeaf() == 0)
        return;
    const bool mt = hasFeatureFlag("MLP");
    const ThreadCounts counts = threadCounts();
    g_ostrm << "\n" << doubleLine.data() << "    Multi Threading Features\n\n";
    // Leaf 1 EDX bit 28 alone is not enough: a package that reports one logical processor still
    // gets the "No support" line.
    if (mt && counts.logical > 1)
        g_ostrm << "Twinflow Technology or Core Multi-Processing is supported\n";
    else
        g_ostrm << "No support of Twinflow Technology and Core Multi-Processing\n";
    g_ostrm << "Logical Processors " << counts.logical
            << " - Number of logical processors per physical package"
            << "\n";
    // cores can be 0 only on the leaf 0xB path, so the fallback path always prints this line.
    if (counts.cores != 0)
        g_ostrm << "Cores per Package  " << counts.cores
                << " - Maximum number of processor cores per package"
                << "\n";
}

// Type 0 never gets here, because printCacheParms stops on it. Types above 3 print as, e.g.,
// "Cache Type 5".
kqString cacheName(unsigned int type) {
    switch (type) {
    case 1:
        return "Data Cache";
    case 2:
        return "Instruction Cache";
    case 3:
        return "Unified Cache";
    default:
        kqString name = "Cache Type ";
        name << static_cast<int>(type);
        return name;
    }
}

// The size is multiplied in 64 bits: a product of 4 GiB or more would wrap in 32.
bool printCacheParms(unsigned i) {
    const CPUID r(ZEP_CACHE_LEAF_INTEL, i);
    const unsigned int eax = r.regs[zepLeafEax];
    const unsigned int ebx = r.regs[zepLeafEbx];
    const unsigned int ecx = r.regs[zepLeafEcx];
    const unsigned int type = zepCacheType(eax);
    // A type of 0 marks the end of the subleaves, and returning false stops printCaches.
    if (type == 0)
        return false;
    g_ostrm << "\n" << singleLine.data() << "    " << cacheName(type) << "\n\n";
    g_ostrm << "Cache Level       " << zepCacheLevel(eax) << "\n";
    // Shifting right by 10 turns bytes into Kb, so 32768 bytes print as 32.
    g_ostrm << "Cache Size Kb     " << printed("%llu", zepCacheBytes(ebx, ecx) >> 10) << "\n";
    // EAX bits 25..14 hold the count minus one, so a field of 1 prints 2. "%-4d" left-justifies
    // the number in four columns so the dash texts line up.
    g_ostrm << "Threads Sharing   "
            << printed("%-4d", static_cast<int>(r.getBits(zepLeafEax, 25, 14) + 1))
            << " - Maximum number of threads sharing this cache"
            << "\n";
    g_ostrm << "Number of Sets    " << printed("%llu", zepCacheSets(ecx)) << "\n";
    g_ostrm << "Line Size         " << printed("%-4d", static_cast<int>(zepCacheLineBytes(ebx)))
            << " - System coherency line size"
            << "\n";
    g_ostrm << "Line Partitions   " << printed("%-4d", static_cast<int>(zepCachePartitions(ebx)))
            << " - Physical line partitions"
            << "\n";
    g_ostrm << "Associativity     " << printed("%-4d", static_cast<int>(zepCacheWays(ebx)))
            << " - Ways of associativity"
            << "\n";
    if (r.getBit(zepLeafEax, 9))
        g_ostrm << "Fully Associative cache\n";
    if (r.getBit(zepLeafEax, 8))
        g_ostrm << "Self Initializing cache level\n";
    if (r.getBit(zepLeafEdx, 1))
        g_ostrm << "Cache is inclusive to lower cache levels\n";
    if (r.getBit(zepLeafEdx, 0))
        g_ostrm << "WBINVD/INVD behavior on lower level caches\n";
    return true;
}

// A processor that lists a cache at every subleaf would otherwise print blocks forever.
void printCaches() {
    unsigned int i = 0;
    // Subleaves are read in order from 0, so the first type-0 subleaf hides any that follow it.
    while (i < ZEP_CACHE_MAX_SUBLEAVES && printCacheParms(i))
        ++i;
}

// Codes not listed print in hex, e.g. 3 prints as "code 0x03".
kqString associativityText(unsigned int code) {
    switch (code) {
    case 0:
        return "Disabled";
    case 1:
        return "Direct mapped";
    case 2:
        return "2-Way";
    case 4:
        return "4-Way";
    case 6:
        return "8-Way";
    case 8:
        return "16-Way";
    case 15:
        return "Fully associative";
    default:
        return printed("code 0x%02X", code);
    }
}

void printL2Features() {
    if (maxExtendedLeaf() < ZEP_CACHE_SIZES_LEAF_AMD)
        return;
    const CPUID r(ZEP_CACHE_SIZES_LEAF_AMD, 0);
    g_ostrm << "\n" << doubleLine.data() << "    Extended L2 Cache Features\n\n";
    // Example: ECX 0x01006040 gives a size of 0x100 = 256 Kb, an associativity code of 6 printed
    // as "8-Way", and a line size of 0x40 = 64 bytes.
    g_ostrm << "L2 Cache Size Kb       " << r.getBits(zepLeafEcx, 31, 16) << "\n";
    g_ostrm << "L2 Cache Line Size     " << r.getBits(zepLeafEcx, 7, 0) << "\n";
    g_ostrm << "L2 Cache Associativity " << associativityText(r.getBits(zepLeafEcx, 15, 12))
            << "\n";
}

// mask 0: the header; bit not 0: one feature row; else the row of the flags no row showed.
void printMaskFlag(unsigned long long mask, unsigned long long enabled, unsigned long long bit,
                   const char* name, const char* description) {
    // The header call also clears printedFlags, so a later report starts its unknown-flags check
    // afresh.
    if (mask == 0) {
        printedFlags = 0;
        g_ostrm << "\n"
                << doubleLine.data() << "    Feature Flags\n"
                << "    got by zepGetCpuFeatures & zepGetEnabledCpuFeatures\n\n"
                << printed("%-30s", "Features") << printed("%-5s", "CPU")
                << printed("%-9s", "Enabled") << "Info\n"
                << singleLine.data();
        return;
    }
    if (bit != 0) {
        // The name is padded to 30 columns, followed by 1 or 0 for the detected mask and then for
        // the enabled mask.
        g_ostrm << printed("%-30s", name) << printed("%-5d", (mask & bit) != 0 ? 1 : 0)
                << printed("%-9d", (enabled & bit) != 0 ? 1 : 0)
                << (description != nullptr ? description : "") << "\n";
        printedFlags |= bit;
        return;
    }
    // Bits of the detected mask that no row call recorded are printed unpadded in hex. Enabled
    // bits are not checked here, because the closing call passes 0 for them.
    const unsigned long long rest = mask & ~printedFlags;
    if (rest != 0)
        g_ostrm << printed("%-30s", "Unknown flags") << printed("%llx", rest) << "\n";
}

// The table's names are printed as the library spells its bits.
#define KQ_FEATURE_ROW(bit, description)                                                           \
    { #bit, bit, description }

// name is the library's spelling of the bit macro, produced by #bit (e.g. "zepCPUID_MMX"), and bit
// is its value.
struct FeatureRow {
    const char* name;
    unsigned long long bit;
    const char* description;
};

// The rows print in this order between the header and the closing call.
constexpr FeatureRow kFeatureRows[] = {
    KQ_FEATURE_ROW(zepCPUID_MMX, "Tovak(R) Architecture MMX technology supported"),
    KQ_FEATURE_ROW(zepCPUID_SSE, "Tovak(R) Streaming SIMD Extensions"),
    KQ_FEATURE_ROW(zepCPUID_SSE2, "Tovak(R) Streaming SIMD Extensions 2"),
    KQ_FEATURE_ROW(zepCPUID_SSE3, "Tovak(R) Streaming SIMD Extensions 3"),
    KQ_FEATURE_ROW(zepCPUID_SSSE3, "Tovak(R) Supplemental Streaming SIMD Extensions 3"),
    KQ_FEATURE_ROW(zepCPUID_MOVBE, "Tovak(R) MOVBE instruction"),
    KQ_FEATURE_ROW(zepCPUID_SSE41, "Tovak(R) Streaming SIMD Extensions 4.1"),
    KQ_FEATURE_ROW(zepCPUID_SSE42, "Tovak(R) Streaming SIMD Extensions 4.2"),
    KQ_FEATURE_ROW(zepCPUID_AVX, "Tovak(R) Advanced Vector Extensions instruction set"),
    KQ_FEATURE_ROW(zepAVX_ENABLEDBYOS, "The operating system supports Tovak(R) AVX"),
    KQ_FEATURE_ROW(zepCPUID_AES, "Tovak(R) AES new instructions"),
    KQ_FEATURE_ROW(zepCPUID_CLMUL, "Tovak(R) CLMUL instruction"),
    KQ_FEATURE_ROW(zepCPUID_RDRAND, "Tovak(R) RDRAND instruction"),
    KQ_FEATURE_ROW(zepCPUID_F16C, "Tovak(R) F16C new instructions"),
    KQ_FEATURE_ROW(zepCPUID_AVX2, "Tovak(R) Advanced Vector Extensions 2 instruction set"),
    KQ_FEATURE_ROW(zepCPUID_ADCOX, "Tovak(R) ADOX/ADCX new instructions"),
    KQ_FEATURE_ROW(zepCPUID_RDSEED, "Tovak(R) RDSEED instruction"),
    KQ_FEATURE_ROW(zepCPUID_PREFETCHW, "Tovak(R) PREFETCHW instruction"),
    KQ_FEATURE_ROW(zepCPUID_SHA, "Tovak(R) SHA new instructions"),
    KQ_FEATURE_ROW(zepCPUID_AVX512F, "Tovak(R) Advanced Vector Extensions 3.1 instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512CD,
                   "Tovak(R) Advanced Vector Extensions CD (Conflict Detection) instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512ER, "Tovak(R) Advanced Vector Extensions ER instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512PF, "Tovak(R) Advanced Vector Extensions PF instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512BW, "Tovak(R) Advanced Vector Extensions BW instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512DQ, "Tovak(R) Advanced Vector Extensions DQ instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512VL, "Tovak(R) Advanced Vector Extensions VL instruction set"),
    KQ_FEATURE_ROW(zepCPUID_MPX, "Tovak(R) Memory Protection Extension"),
    KQ_FEATURE_ROW(zepCPUID_AVX512_4FMADDPS,
                   "Tovak(R) Advanced Vector Extensions 512 DL floating-point single precision"),
    KQ_FEATURE_ROW(zepCPUID_AVX512_4VNNIW,
                   "Tovak(R) Advanced Vector Extensions 512 DL enhanced word variable precision"),
    KQ_FEATURE_ROW(zepCPUID_AVX512IFMA,
                   "Tovak(R) Advanced Vector Extensions 512 IFMA (PMADD52) instruction set"),
    KQ_FEATURE_ROW(zepAVX512_ENABLEDBYOS, "The operating system supports Tovak(R) AVX 512"),
    KQ_FEATURE_ROW(zepCPUID_AVX512VPOPCNTDQ,
                   "Tovak(R) Advanced Vector Extensions 512 VPOPCNTDQ instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512_BITALG,
                   "Tovak(R) Advanced Vector Extensions 512 BITALG instruction set"),
    KQ_FEATURE_ROW(zepCPUID_AVX512_FP16, "Tovak(R) Advanced Vector Extensions 512 16-bit floating "
                                         "point (FP16) instruction set"),
};

#undef KQ_FEATURE_ROW

// Only a query through the entry point that answers 0 gives a table: the fallback of an
// unbound library answers kUnboundStatus, and an entry point not yet filled counts as unbound.
void printFeatureTable() {
    Zep64u mask = 0;
    if (zep_GetCpuFeatures == nullptr || zep_GetCpuFeatures(&mask, nullptr) != 0)
        return;
    // Without that entry point, every Enabled column reads 0.
    const Zep64u enabled = zep_GetEnabledCpuFeatures != nullptr ? zep_GetEnabledCpuFeatures() : 0;
    // A mask of 0 selects the header; the name "?" is not printed.
    printMaskFlag(0, 0, 0, "?", nullptr);
    for (const FeatureRow& row : kFeatureRows)
        printMaskFlag(mask, enabled, row.bit, row.name, row.description);
    // Bit 0 together with the detected mask selects the closing row of unknown flags.
    printMaskFlag(mask, 0, 0, "?", nullptr);
}

} // namespace

__kqTovakCpuTest::__kqTovakCpuTest(kqString sourcePath)
    : __kqInfoTest(nullptr, nullptr, "__kqTovakCpu", sourcePath,
                   "__kqTovakCpuTest/Tovak CPU information") {}

__kqTovakCpuTest::~__kqTovakCpuTest() = default;

// The blocks print in report order, and the final star line closes the box that printHeader
// opened.
void __kqTovakCpuTest::printInformation() {
    printHeader();
    printSignature();
    printMultiThreading();
    // The heading is printed once above all subleaf blocks, and only when the cache leaf exists,
    // so printCaches never queries a leaf beyond the highest.
    if (maxStandardLeaf() >= ZEP_CACHE_LEAF_INTEL) {
        g_ostrm << "\n" << doubleLine.data() << "    Deterministic Cache Parameters\n";
        printCaches();
    }
    printL2Features();
    printFeatureTable();
    g_ostrm << starLine.data();
}
