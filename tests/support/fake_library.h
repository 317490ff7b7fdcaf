#pragma once
// A scripted stand-in for the measured library behind the entry points: its binding fills all
// ten of them, as a real binding does, and each call answers the status the test set and is
// recorded. It keeps the entry points, the registered binding and the -T and -N settings and
// puts them back when the test ends, leaving no binding registered in between.
#include "kqentrypoints.h"
#include "kqlibstart.h"
#include "kqreg.h"

#include <cstdio>
#include <string>

class FakeLibrary {
public:
    int setCpuFeaturesStatus = 0;
    int initStatus = 0;
    int setNumThreadsStatus = 0;
    int getNumThreadsStatus = 0;
    int numThreads = 1; // written by the thread-count query unless it fails
    std::string calls;  // "init ", "setCpuFeatures(0x..) ", ... in call order

    FakeLibrary()
        : saved{zep_GetCpuFeatures,
                zep_GetEnabledCpuFeatures,
                zep_GetMaxCacheSizeB,
                zep_GetStatusString,
                zep_Init,
                zep_SetCpuFeatures,
                zep_SetNumThreads,
                zep_GetNumThreads,
                zep_StartCpuClocks,
                zep_StopCpuClocks,
                zepEnvironment,
                s_cpuFeature,
                s_numThreads} {
        active = this;
        clearEntryPoints();
        zepEnvironment = nullptr;
        s_cpuFeature = 0;
        s_numThreads = 0;
    }
    ~FakeLibrary() {
        zep_GetCpuFeatures = saved.getCpuFeatures;
        zep_GetEnabledCpuFeatures = saved.getEnabledCpuFeatures;
        zep_GetMaxCacheSizeB = saved.getMaxCacheSizeB;
        zep_GetStatusString = saved.getStatusString;
        zep_Init = saved.init;
        zep_SetCpuFeatures = saved.setCpuFeatures;
        zep_SetNumThreads = saved.setNumThreads;
        zep_GetNumThreads = saved.getNumThreads;
        zep_StartCpuClocks = saved.startCpuClocks;
        zep_StopCpuClocks = saved.stopCpuClocks;
        zepEnvironment = saved.binding;
        s_cpuFeature = saved.cpuFeature;
        s_numThreads = saved.numThreads;
        active = nullptr;
    }
    FakeLibrary(const FakeLibrary&) = delete;
    FakeLibrary& operator=(const FakeLibrary&) = delete;

    // Registers the fake's binding and calls it, as the run does before applying -T and -N.
    void registerAndBind() {
        kqRegZepEnvironment(bind);
        bind();
    }

    static void clearEntryPoints() {
        zep_GetCpuFeatures = nullptr;
        zep_GetEnabledCpuFeatures = nullptr;
        zep_GetMaxCacheSizeB = nullptr;
        zep_GetStatusString = nullptr;
        zep_Init = nullptr;
        zep_SetCpuFeatures = nullptr;
        zep_SetNumThreads = nullptr;
        zep_GetNumThreads = nullptr;
        zep_StartCpuClocks = nullptr;
        zep_StopCpuClocks = nullptr;
    }

    static void bind() {
        zep_GetCpuFeatures = getCpuFeatures;
        zep_GetEnabledCpuFeatures = getEnabledCpuFeatures;
        zep_GetMaxCacheSizeB = getMaxCacheSizeB;
        zep_GetStatusString = getStatusString;
        zep_Init = init;
        zep_SetCpuFeatures = setCpuFeatures;
        zep_SetNumThreads = setNumThreads;
        zep_GetNumThreads = getNumThreads;
        zep_StartCpuClocks = clocks;
        zep_StopCpuClocks = clocks;
    }

private:
    struct Saved {
        int (*getCpuFeatures)(Zep64u*, unsigned int[4]);
        Zep64u (*getEnabledCpuFeatures)();
        int (*getMaxCacheSizeB)(int*);
        const char* (*getStatusString)(int);
        int (*init)();
        int (*setCpuFeatures)(Zep64u);
        int (*setNumThreads)(int);
        int (*getNumThreads)(int*);
        Zep64u (*startCpuClocks)();
        Zep64u (*stopCpuClocks)();
        void (*binding)();
        Zep64u cpuFeature;
        int numThreads;
    } saved;

    static inline FakeLibrary* active = nullptr;

    static int getCpuFeatures(Zep64u*, unsigned int[4]) {
        return active->record("getCpuFeatures", 0);
    }
    static Zep64u getEnabledCpuFeatures() { return 0; }
    static int getMaxCacheSizeB(int*) { return 0; }
    static const char* getStatusString(int status) {
        if (status < 0)
            return "fake failure";
        return status > 0 ? "fake note" : "fake success";
    }
    static int init() { return active->record("init", active->initStatus); }
    static int setCpuFeatures(Zep64u mask) {
        char hex[24]; // "0x" and 16 digits
        std::snprintf(hex, sizeof hex, "%#llx", mask);
        return active->record("setCpuFeatures(" + std::string(hex) + ")",
                              active->setCpuFeaturesStatus);
    }
    static int setNumThreads(int n) {
        return active->record("setNumThreads(" + std::to_string(n) + ")",
                              active->setNumThreadsStatus);
    }
    static int getNumThreads(int* n) {
        if (active->getNumThreadsStatus >= 0)
            *n = active->numThreads;
        return active->record("getNumThreads", active->getNumThreadsStatus);
    }
    static Zep64u clocks() { return 0; }

    int record(const std::string& call, int status) {
        calls += call + " ";
        return status;
    }
};
