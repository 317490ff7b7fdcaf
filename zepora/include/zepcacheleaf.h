#ifndef ZEPCACHELEAF_H
#define ZEPCACHELEAF_H
/* Decoding of the processor-identification leaves that describe caches. Intel's leaf 4 and AMD's
   leaf 0x8000001D list one cache per subleaf in the same layout; AMD's leaf 0x80000006 gives the
   L2 and L3 sizes. Pure functions of the words a leaf answered, or of a reader the caller gives:
   callers ask the processor their own way (a test through a fake one), and the harness shares the
   decoding without linking the library's internals. */

#include "zepdefs.h"

/* Intel's deterministic cache leaf. */
#define ZEP_CACHE_LEAF_INTEL 4u
/* AMD's cache leaf in the same layout; it holds data only with the topology extensions. */
#define ZEP_CACHE_LEAF_AMD 0x8000001Du
/* AMD's L2 and L3 size leaf. */
#define ZEP_CACHE_SIZES_LEAF_AMD 0x80000006u
/* AMD's extended feature leaf; its ECX bit 22 reports the topology extensions. */
#define ZEP_FEATURES_LEAF_AMD 0x80000001u
#define ZEP_TOPOLOGY_EXTENSIONS_AMD (1u << 22)
/* A sound processor lists a handful of caches; the cap ends a walk on one that never ends it. */
#define ZEP_CACHE_MAX_SUBLEAVES 64u

/* The cache type of a listing subleaf's EAX (bits 4-0): 0 ends the list, 1 data, 2 code,
   3 unified. */
static inline unsigned int zepCacheType(unsigned int eax) {
    return eax & 0x1Fu;
}

/* The cache level of a listing subleaf's EAX (bits 7-5), 1 for the first level. */
static inline unsigned int zepCacheLevel(unsigned int eax) {
    return (eax >> 5) & 0x7u;
}

/* The ways of a listing subleaf's EBX (bits 31-22, stored as one less). */
static inline unsigned int zepCacheWays(unsigned int ebx) {
    return (ebx >> 22) + 1u;
}

/* The physical line partitions of a listing subleaf's EBX (bits 21-12, stored as one less). */
static inline unsigned int zepCachePartitions(unsigned int ebx) {
    return ((ebx >> 12) & 0x3FFu) + 1u;
}

/* The line size in bytes of a listing subleaf's EBX (bits 11-0, stored as one less). */
static inline unsigned int zepCacheLineBytes(unsigned int ebx) {
    return (ebx & 0xFFFu) + 1u;
}

/* The sets of a listing subleaf's ECX (stored as one less); 64-bit, as ECX may be all ones. */
static inline Zep64u zepCacheSets(unsigned int ecx) {
    return (Zep64u)ecx + 1u;
}

/* The bytes of the cache a listing subleaf's EBX and ECX describe: ways x partitions x line size
   x sets; 2^64 - 1 for the one product beyond 64 bits, that of every field all ones. */
static inline Zep64u zepCacheBytes(unsigned int ebx, unsigned int ecx) {
    /* At most 2^32 each, so only the last product can leave 64 bits. */
    const Zep64u perSet =
        (Zep64u)zepCacheWays(ebx) * zepCachePartitions(ebx) * zepCacheLineBytes(ebx);
    const Zep64u sets = zepCacheSets(ecx);
    const Zep64u most = ~(Zep64u)0;
    return sets > most / perSet ? most : perSet * sets;
}

/* The L2 size in bytes of leaf 0x80000006's ECX (bits 31-16, in KiB). */
static inline Zep64u zepL2BytesAmd(unsigned int ecx) {
    return (Zep64u)(ecx >> 16) << 10;
}

/* The L3 size in bytes of leaf 0x80000006's EDX (bits 31-18, in 512-KiB units: the processor
   states the size as at least that many units and less than one more). */
static inline Zep64u zepL3BytesAmd(unsigned int edx) {
    return (Zep64u)(edx >> 18) << 19;
}

/* The places of a leaf's four words in regs. */
enum { zepLeafEax, zepLeafEbx, zepLeafEcx, zepLeafEdx };

/* Fills regs with EAX, EBX, ECX, EDX of one leaf and subleaf; zeros for a leaf above the highest
   of its range. */
typedef void (*ZepLeafReader)(unsigned int leaf, unsigned int subleaf, unsigned int regs[4]);

/* The bytes of the largest cache a listing leaf (4 or 0x8000001D) lists through read; 0 when it
   lists none. */
static inline Zep64u zepLargestListedCache(ZepLeafReader read, unsigned int leaf) {
    Zep64u largest = 0;
    unsigned int i;
    for (i = 0; i < ZEP_CACHE_MAX_SUBLEAVES; ++i) {
        unsigned int regs[4] = {0, 0, 0, 0};
        read(leaf, i, regs);
        if (zepCacheType(regs[zepLeafEax]) == 0)
            break;
        const Zep64u bytes = zepCacheBytes(regs[zepLeafEbx], regs[zepLeafEcx]);
        if (bytes > largest)
            largest = bytes;
    }
    return largest;
}

/* The larger of the L2 and L3 sizes AMD's size leaf states through read; 0 when it states none. */
static inline Zep64u zepLargestAmdSizedCache(ZepLeafReader read) {
    unsigned int regs[4] = {0, 0, 0, 0};
    read(ZEP_CACHE_SIZES_LEAF_AMD, 0, regs);
    const Zep64u l2 = zepL2BytesAmd(regs[zepLeafEcx]);
    const Zep64u l3 = zepL3BytesAmd(regs[zepLeafEdx]);
    return l3 > l2 ? l3 : l2;
}

/* The bytes of the largest cache the vendor's leaves state through read; 0 when they state none.
   amdDesign non-zero (AMD, Hygon): AMD's list where the topology extensions make it valid, else
   the size leaf. Any other vendor: leaf 4, which AMD leaves empty. */
static inline Zep64u zepLargestCache(ZepLeafReader read, int amdDesign) {
    unsigned int features[4] = {0, 0, 0, 0};
    Zep64u largest = 0;
    if (!amdDesign)
        return zepLargestListedCache(read, ZEP_CACHE_LEAF_INTEL);
    read(ZEP_FEATURES_LEAF_AMD, 0, features);
    if (features[zepLeafEcx] & ZEP_TOPOLOGY_EXTENSIONS_AMD)
        largest = zepLargestListedCache(read, ZEP_CACHE_LEAF_AMD);
    return largest != 0 ? largest : zepLargestAmdSizedCache(read);
}

#endif
