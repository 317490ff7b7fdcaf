#include "kq.h"

kqString kqSession::m_exePath;
kqString kqSession::m_inDir;
kqString kqSession::m_outDir;

namespace {

bool isAbsolute(const kqString& name) {
    if (name.length > 0 && (name.data[0] == '/' || name.data[0] == '\\'))
        return true;
    return name.length > 1 && name.data[1] == ':'; // a drive letter
}

bool beginsWith(const kqString& text, const kqString& prefix) {
    return text.substr(0, prefix.length) == prefix;
}

// An empty directory means the program's own directory, not the current one.
kqString getDirPath(const kqString& name, const kqString& dir) {
    if (isAbsolute(name))
        return name;
    if (dir.length == 0)
        return kqSession::m_exePath.getFileDir() + name;
    if (beginsWith(name, dir))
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
