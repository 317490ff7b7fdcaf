#include "kq.h"

kqString kqSession::m_exePath;
kqString kqSession::m_inDir;
kqString kqSession::m_outDir;

// Constant-initialised: null before any unit's start-up code runs.
int (*zep_GetCpuFeatures)(Zep64u* mask, unsigned int regs[4]) = nullptr;
Zep64u (*zep_GetEnabledCpuFeatures)() = nullptr;
int (*zep_GetMaxCacheSizeB)(int* bytes) = nullptr;
const char* (*zep_GetStatusString)(int status) = nullptr;
int (*zep_Init)() = nullptr;
int (*zep_SetCpuFeatures)(Zep64u mask) = nullptr;
int (*zep_SetNumThreads)(int n) = nullptr;
int (*zep_GetNumThreads)(int* n) = nullptr;
Zep64u (*zep_StartCpuClocks)() = nullptr;
Zep64u (*zep_StopCpuClocks)() = nullptr;

kqStringList* g_pHotList = nullptr;

namespace {

bool isAbsolute(const kqString& name) {
    if (name.length > 0 && (name.data[0] == '/' || name.data[0] == '\\'))
        return true;
    return name.length > 1 && name.data[1] == ':'; // a drive letter
}

// An empty directory means the program's own directory, not the current one.
kqString getDirPath(const kqString& name, const kqString& dir) {
    if (isAbsolute(name))
        return name;
    if (dir.length == 0)
        return kqSession::m_exePath.getFileDir() + name;
    if (name.beginsWith(dir))
        return name;
    return dir + name;
}

} // namespace

kqString kqSession::getInPath(kqString name) {
    return getDirPath(name, m_inDir);
}

kqString kqSession::getOutPath(kqString name) {
    return getDirPath(name, m_outDir);
}
