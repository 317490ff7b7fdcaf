#pragma once
// A machine with fixed facts for the run title: the processor's brand leaves, the processor
// count, the frequency, the largest cache, the system and host names, the registered library
// lines, the program's path and a calendar in UTC. MachineSandbox installs it for one test and
// puts everything back.
#include "console.h"
#include "hook_guard.h"
#include "kqcputick_gcc.h"
#include "kqhost.h"
#include "kqlibinfo.h"
#include "kqreportcpu.h"
#include "zepcore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

struct FakeMachine {
    static inline std::string brand;        // the 48 brand bytes, zero-padded; more are cut
    static inline unsigned int maxExtended; // leaf 0x80000000's EAX
    static inline unsigned int failingLeaf; // a leaf whose query fails; 0 for none
    static inline long processors;          // the system's online count
    static inline std::string host;         // the host name, cut to the buffer without a zero
    static inline int cacheBytes;           // the library's largest cache; 0: it knows none
    static inline std::string sysname, release, machine;

    static void reset() {
        brand = "Example CPU @ 2.90GHz  "; // a guest's brand keeps its trailing blanks
        maxExtended = 0x80000008u;
        failingLeaf = 0;
        processors = 8;
        host = "testhost";
        cacheBytes = 32 << 20;
        sysname = "Linux";
        release = "6.1.0-test";
        machine = "x86_64";
    }

    // Leaf 0 lists no cache leaf: the largest cache is the library's answer or nothing.
    static ZepStatus rawQuery(Zep64u* mask, unsigned int regs[4]) {
        if (*mask != ZEP_CPUID_REQUEST)
            return zepStsNullPtrErr;
        const unsigned int leaf = regs[0];
        if (failingLeaf != 0 && leaf == failingLeaf)
            return zepStsNullPtrErr;
        std::fill(regs, regs + 4, 0u);
        if (leaf == 0x80000000u)
            regs[0] = maxExtended;
        if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
            std::string bytes = brand;
            bytes.resize(48, '\0');
            std::memcpy(regs, bytes.data() + 16 * (leaf - 0x80000002u), 16);
        }
        return zepStsNoErr;
    }
    static long processorCount() { return processors; }
    static int hostName(char* name, std::size_t size) {
        std::memcpy(name, host.c_str(), std::min(host.size() + 1, size));
        return 0;
    }
    static int systemNames(utsname* names) {
        *names = utsname{};
        std::strncpy(names->sysname, sysname.c_str(), sizeof names->sysname - 1);
        std::strncpy(names->release, release.c_str(), sizeof names->release - 1);
        std::strncpy(names->machine, machine.c_str(), sizeof names->machine - 1);
        return 0;
    }
    static ZepStatus maxCache(int* size) {
        *size = cacheBytes;
        return cacheBytes > 0 ? zepStsNoErr : zepStsCacheInfoErr;
    }
};

// The calendar texts of the test in UTC, whatever the machine's zone.
class UtcCalendar {
public:
    UtcCalendar() {
        if (const char* zone = std::getenv("TZ"))
            saved = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcCalendar() {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcCalendar(const UtcCalendar&) = delete;
    UtcCalendar& operator=(const UtcCalendar&) = delete;

private:
    std::optional<std::string> saved;
};

// The fake machine in place, 2900 MHz, no library lines, the program at /opt/veltrum/kq_e.
class MachineSandbox {
public:
    MachineSandbox() : freq(kqCpuTicker::m_freqMHz), libInfo(g_pLibInfoList) {
        FakeMachine::reset();
        kqCpuTicker::m_freqMHz = 2900; // set: no two-second estimate
        g_pLibInfoList = nullptr;
    }
    ~MachineSandbox() {
        kqCpuTicker::m_freqMHz = freq;
        delete g_pLibInfoList;
        g_pLibInfoList = libInfo;
    }
    MachineSandbox(const MachineSandbox&) = delete;
    MachineSandbox& operator=(const MachineSandbox&) = delete;

    static void registerLibraries(const std::vector<const char*>& lines) {
        for (const char* line : lines)
            kqRegLibInfo(line);
    }

private:
    HookGuard<CPUID::RawQuery> brand{kqSetBrandQuery, FakeMachine::rawQuery};
    HookGuard<CPUID::RawQuery> leaves{kqSetCpuidQuery, FakeMachine::rawQuery};
    HookGuard<kqProcessorCountQuery> count{kqSetProcessorCountQuery, FakeMachine::processorCount};
    HookGuard<kqHostNameQuery> hostName{kqSetHostNameQuery, FakeMachine::hostName};
    HookGuard<kqSystemNamesQuery> names{kqSetSystemNamesQuery, FakeMachine::systemNames};
    HookGuard<kqMaxCacheQuery> cache{kqSetMaxCacheQuery, FakeMachine::maxCache};
    UtcCalendar calendar;
    SessionDirsGuard session{"", "", "/opt/veltrum/kq_e"};
    int freq;
    kqStringList* libInfo;
};
