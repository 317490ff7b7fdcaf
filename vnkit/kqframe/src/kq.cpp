#include "kq.h"

#include "kqcmdline.h"
#include "kqcond.h"
#include "kqoption.h"
#include "kqstream.h"

// Built by this unit's start-up code, after the test units registered: registration never
// touches them.
kqString kqSession::m_exePath;
kqString kqSession::m_inDir;
kqString kqSession::m_outDir;
kqString kqSession::m_defName;

kqCommandList* kqSession::pCmdList = nullptr;
int kqSession::m_exitLevel = kExitNone;
int kqSession::m_nameMode = 0;
bool kqSession::m_nameExit = false;

bool s_version = false;
char s_hintArg = 0;
bool s_hintHide = true;

namespace {

kqString operator+(const kqString& text, const char* tail) {
    kqString joined(text);
    joined << tail;
    return joined;
}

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
        return kqSession::m_exePath.getFileDir() + name;
    if (name.beginsWith(dir))
        return name;
    return dir + name;
}

} // namespace

kqSession::kqSession() = default;

kqSession::~kqSession() {
    if (pCmdList == ownCmdList.get())
        pCmdList = nullptr;
    for (kqOption* option : options)
        delete option;
}

void kqSession::unopenedFile() {
    fileUnopened = true;
}

void kqSession::setBatMode(bool on) {
    batMode = on;
}

void kqSession::addAskMode(int bits) {
    askMode |= bits;
}

void kqSession::setIniMode(kqString path, bool write) {
    iniName = path;
    iniWrite = write;
}

void kqSession::addLevelMode(int mask) {
    levelMode |= mask;
}

void kqSession::setSglName(kqString name) {
    sglName = genOutPath(name, extSgl);
}

void kqSession::addCondition(RunCondition* condition) {
    conditions->insert(conditions->sentinel, condition);
}

void kqSession::logicCondition(int logic) {
    conditions->logic = logic;
}

void kqSession::setEnumMode(int mode) {
    enumMode = mode;
}

void kqSession::setQuickMode(bool on) {
    quickMode = on;
}

void kqSession::addOutputFile(kqFileList& list, kqString path, bool append) {
    if (asksHelpOrVersion())
        return;
    if (!canOpenToWrite(path)) {
        reportUnopened(path, kIosWrite);
        unopenedFile();
        return;
    }
    pendingFiles.insert(pendingFiles.sentinel, PendingFile{&list, path, append});
}

bool kqSession::openOutputFiles() {
    for (const PendingFile& file : pendingFiles)
        if (!file.list->addStream(file.path, file.append))
            unopenedFile();
    pendingFiles.erase(pendingFiles.head, pendingFiles.sentinel);
    return !fileUnopened;
}

void kqSession::setInDir(kqString dir) {
    m_inDir = genDirName(dir);
}

void kqSession::setOutDir(kqString dir) {
    m_outDir = genDirName(dir);
}

void kqSession::setDefName(kqString name) {
    m_defName = name.length > 0 ? name : m_exePath.getFileTitle();
}

bool kqSession::asksHelpOrVersion() {
    return pCmdList != nullptr &&
           (pCmdList->isKey('h') || pCmdList->isKey('?') || pCmdList->isKey('v'));
}

bool kqSession::isExit(int level) {
    return m_exitLevel >= level;
}

kqString kqSession::getExitInfo() {
    static const char* const kBecause[] = {"", " because of -e option", " because of -h option",
                                           " because of -v option"};
    const bool known = m_exitLevel >= kExitList && m_exitLevel <= kExitVersion;
    return kqString("ignored") + kBecause[known ? m_exitLevel : kExitNone];
}

kqString kqSession::genDirName(kqString dir) {
    const kqString exeDir = m_exePath.getFileDir();
    if (dir.length == 0)
        return exeDir;
    if (!isSeparator(dir.data[dir.length - 1]))
        dir += "/";
    return isAbsolute(dir) ? dir : exeDir + dir;
}

kqString kqSession::genPathName(kqString dir, kqString name, kqString ext) {
    if (isAbsolute(name))
        return name;
    if (name.length == 0)
        name = m_defName + ext;
    else if (name.find('.') == kqString::npos)
        name += ext;
    return dir + name;
}

kqString kqSession::genInPath(kqString name, kqString ext) {
    return genPathName(m_inDir, name, ext);
}

kqString kqSession::genOutPath(kqString name, kqString ext) {
    return genPathName(m_outDir, name, ext);
}

kqString kqSession::getInPath(kqString name) {
    return getDirPath(name, m_inDir);
}

kqString kqSession::getOutPath(kqString name) {
    return getDirPath(name, m_outDir);
}
