#include "cpu_id.h"

#include <cpuid.h>
#include <cstring>
#include <string_view>

namespace zep {

namespace {

constexpr unsigned int kExtendedBase = 0x80000000u;

// The vendor's twelve letters, which leaf 0 spells out in EBX, EDX, ECX.
constexpr CpuidRegister kVendorRegisters[] = {kEbx, kEdx, kEcx};
constexpr std::size_t kVendorLength = sizeof(unsigned int) * 3;

// __get_cpuid_max returns 0 on an i386 that cannot run the instruction.
bool cpuidAvailable() {
    static const bool available = __get_cpuid_max(0, nullptr) != 0;
    return available;
}

} // namespace

CpuidResult cpuid(unsigned int leaf, unsigned int subleaf) {
    CpuidResult r{};
    if (cpuidAvailable())
        __cpuid_count(leaf, subleaf, r.reg[kEax], r.reg[kEbx], r.reg[kEcx], r.reg[kEdx]);
    return r;
}

unsigned int highestStandardLeaf() {
    static const unsigned int leaf = cpuid(0, 0).reg[kEax];
    return leaf;
}

// A processor without the extended range answers leaf 0x80000000 with a standard leaf's data.
unsigned int highestExtendedLeaf() {
    static const unsigned int reported = cpuid(kExtendedBase, 0).reg[kEax];
    return reported >= kExtendedBase ? reported : 0;
}

CpuidResult cpuidIfPresent(unsigned int leaf, unsigned int subleaf) {
    const unsigned int highest =
        leaf >= kExtendedBase ? highestExtendedLeaf() : highestStandardLeaf();
    if (leaf > highest)
        return CpuidResult{};
    return cpuid(leaf, subleaf);
}

namespace {

bool vendorIsAmdDesign() {
    const CpuidResult leaf0 = cpuid(0, 0);
    char letters[kVendorLength];
    char* at = letters;
    for (CpuidRegister r : kVendorRegisters) {
        std::memcpy(at, &leaf0.reg[r], sizeof leaf0.reg[r]);
        at += sizeof leaf0.reg[r];
    }
    const std::string_view vendor(letters, kVendorLength);
    return vendor == "AuthenticAMD" || vendor == "HygonGenuine";
}

} // namespace

bool isAmdDesign() {
    static const bool amd = vendorIsAmdDesign();
    return amd;
}

bool hasRdtscp() {
    static const bool present = cpuidIfPresent(0x80000001u, 0).bit(kEdx, 27);
    return present;
}

} // namespace zep
