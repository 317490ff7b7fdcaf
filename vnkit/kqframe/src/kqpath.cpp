#include "kqpath.h"

// Built by this unit's start-up code, after the test units registered: registration never
// touches them.
kqString kqSessionPaths::m_exePath;
kqString kqSessionPaths::m_inDir;
kqString kqSessionPaths::m_outDir;
kqString kqSessionPaths::m_defName;

namespace {

kqString& operator+=(kqString& text, const char* tail) {
    return text << tail;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// A separator first, or a drive letter ("c:") on any platform.
bool isAbsolute(const kqString& name) {
    if (name.length > 0 && isSeparator(name.data[0]))
        return true;
    return name.length > 1 && name.data[1] == ':';
}

// An empty directory means the program's own directory, not the current one.
kqString getDirPath(const kqString& name, const kqString& dir) {
    if (isAbsolute(name))
        return name;
    if (dir.length == 0)
        return kqSessionPaths::m_exePath.getFileDir() + name;
    if (name.beginsWith(dir))
        return name;
    return dir + name;
}

} // namespace

kqString kqSessionPaths::genDirName(kqString dir) {
    const kqString exeDir = m_exePath.getFileDir();
    if (dir.length == 0)
        return exeDir;
    if (!isSeparator(dir.data[dir.length - 1]))
        dir += "/";
    return isAbsolute(dir) ? dir : exeDir + dir;
}

kqString kqSessionPaths::genPathName(kqString dir, kqString name, kqString ext) {
    if (isAbsolute(name))
        return name;
    if (name.length == 0)
        name = m_defName + ext;
    else if (name.find('.') == kqString::npos)
        name += ext;
    return dir + name;
}

kqString kqSessionPaths::genInPath(kqString name, kqString ext) {
    return genPathName(m_inDir, name, ext);
}

kqString kqSessionPaths::genOutPath(kqString name, kqString ext) {
    return genPathName(m_outDir, name, ext);
}

kqString kqSessionPaths::getInPath(kqString name) {
    return getDirPath(name, m_inDir);
}

kqString kqSessionPaths::getOutPath(kqString name) {
    return getDirPath(name, m_outDir);
}
