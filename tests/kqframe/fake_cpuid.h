#pragma once
// A processor behind the raw identification query, and the feature entry points, for reports
// read from fixed answers. FakeCpuid serves a table of leaves (a leaf not in it answers zeros)
// and can list a cache at every subleaf of leaf 4; FeatureEntryPoints puts feature queries into
// the entry points. Both put back what they replaced when the test ends.
#include "hook_guard.h"
#include "kqentrypoints.h"
#include "kqhost.h"
#include "zepcore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>

using CpuidWords = std::array<unsigned int, 4>; // EAX, EBX, ECX, EDX

// The words that spell a text of up to 16 bytes, lowest byte first, zero-padded.
inline CpuidWords cpuidText(const std::string& text) {
    CpuidWords w{};
    std::memcpy(w.data(), text.data(), std::min(text.size(), sizeof w));
    return w;
}

class FakeCpuid {
public:
    static inline std::map<std::pair<unsigned int, unsigned int>, CpuidWords> leaves;
    static inline bool endlessCaches = false; // every subleaf of leaf 4 repeats subleaf 0

    FakeCpuid() {
        leaves.clear();
        endlessCaches = false;
    }

    void set(unsigned int leaf, unsigned int subleaf, CpuidWords words) {
        leaves[{leaf, subleaf}] = words;
    }
    // Leaf 0 with its highest leaf and the vendor's twelve letters (EBX, EDX, ECX).
    void setVendor(unsigned int maxLeaf, const std::string& vendor) {
        const CpuidWords letters = cpuidText(vendor);
        set(0, 0, {maxLeaf, letters[0], letters[2], letters[1]});
    }
    // Leaves 0x80000002 to 0x80000004 with the brand's 48 bytes.
    void setBrand(const std::string& brand) {
        for (unsigned int i = 0; i < 3; ++i)
            set(0x80000002u + i, 0,
                cpuidText(brand.substr(std::min<size_t>(16 * i, brand.size()))));
    }

private:
    static ZepStatus query(Zep64u* mask, unsigned int regs[4]) {
        if (*mask != ZEP_CPUID_REQUEST)
            return zepStsNullPtrErr;
        const unsigned int subleaf = regs[0] == 4 && endlessCaches ? 0 : regs[2];
        const auto found = leaves.find({regs[0], subleaf});
        const CpuidWords words = found != leaves.end() ? found->second : CpuidWords{};
        std::memcpy(regs, words.data(), sizeof words);
        return zepStsNoErr;
    }

    HookGuard<CPUID::RawQuery> hook{kqSetCpuidQuery, query};
};

// Puts a feature query and an enabled-feature query into the entry points for one test.
class FeatureEntryPoints {
public:
    using Query = int (*)(Zep64u* mask, unsigned int regs[4]);
    using EnabledQuery = Zep64u (*)();

    FeatureEntryPoints(Query query, EnabledQuery enabledQuery)
        : savedQuery(zep_GetCpuFeatures), savedEnabled(zep_GetEnabledCpuFeatures) {
        zep_GetCpuFeatures = query;
        zep_GetEnabledCpuFeatures = enabledQuery;
    }
    ~FeatureEntryPoints() {
        zep_GetCpuFeatures = savedQuery;
        zep_GetEnabledCpuFeatures = savedEnabled;
    }
    FeatureEntryPoints(const FeatureEntryPoints&) = delete;
    FeatureEntryPoints& operator=(const FeatureEntryPoints&) = delete;

private:
    Query savedQuery;
    EnabledQuery savedEnabled;
};

// Feature queries answering fixed values.
struct FixedFeatures {
    static inline Zep64u detected = 0;
    static inline Zep64u enabled = 0;
    static inline int status = 0; // the feature query's answer; it writes the mask only on 0

    static int query(Zep64u* mask, unsigned int*) {
        if (status == 0)
            *mask = detected;
        return status;
    }
    static Zep64u enabledQuery() { return enabled; }
};
