#include "kqlibstart.h"

#include "kqentrypoints.h"
#include "kqreg.h"
#include "kqstream.h"

#include <cstdio>

Zep64u s_cpuFeature = 0;
int s_numThreads = 0;

namespace {

// C's "%#8x" widened to 64 bits: every hexadecimal digit, right-aligned in at least 8 characters.
kqString maskText(Zep64u mask) {
    char text[24]; // "0x", 16 digits and the end, with room to spare
    std::snprintf(text, sizeof text, "%#8llx", mask);
    return text;
}

// Built as a text, which takes a null status text as empty.
void writeStatus(int status) {
    kqString line;
    if (status == zepStsNoErr)
        line << "--status = zepStsNoErr\n";
    else
        line << (status < 0 ? "--ZEP FAIL. " : "--ZEP NOTE. ") << "status = " << status << ": "
             << zep_GetStatusString(status) << "\n";
    g_ostrm << line;
}

} // namespace

void initStaticCpu() {
    if (zepEnvironment == nullptr)
        return;
    if (s_cpuFeature == 0) {
        zep_Init(); // nothing asked of the library: nothing to report
        return;
    }
    g_ostrm << MSG_FAIL
            << "\n--calling zepSetCpuFeatures( zepCpuFeatures = " << maskText(s_cpuFeature)
            << " )\n";
    const int status = zep_SetCpuFeatures(s_cpuFeature);
    writeStatus(status);
    if (status < 0) {
        g_ostrm << "--calling zepInit()\n";
        const int initStatus = zep_Init();
        if (initStatus < 0)
            writeStatus(initStatus);
    }
    g_ostrm << MSG_END;
}

void setNumThreads() {
    if (zepEnvironment == nullptr)
        return;
    int numThreads = 0; // printed as it is when the query fails and writes nothing
    zep_GetNumThreads(&numThreads);
    g_ostrm << MSG_FAIL << "\n--calling zepGetNumThreads: numThreads = " << numThreads << "\n";
    if (s_numThreads > 0) {
        g_ostrm << "--calling zepSetNumThreads( " << s_numThreads << " )\n";
        writeStatus(zep_SetNumThreads(s_numThreads));
    }
    g_ostrm << MSG_END;
}
