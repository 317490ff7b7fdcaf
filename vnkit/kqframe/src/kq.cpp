#include "kq.h"

#include "kqcmdline.h"
#include "kqcond.h"
#include "kqstream.h"

#include <new>

kqCommandList* kqSession::pCmdList = nullptr;
int kqSession::m_exitLevel = kExitNone;

bool s_version = false;
char s_hintArg = 0;
bool s_hintHide = true;

kqSession::kqSession() = default;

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
    if (!asksHelpOrVersion() && !canOpenToWrite(path)) {
        reportUnopened(path, kIosWrite);
        unopenedFile();
        return;
    }
    pendingFiles.insert(pendingFiles.sentinel, PendingFile{&list, path, append});
}

// No check made beforehand knows every reason an open has to fail (a running program's file, the
// descriptor limit), so the files open first with their content kept, and are emptied only once
// every one has opened. Every file is tried, so that each that fails is reported. Memory that
// runs out while they open takes them back as a failed open does, on its way to the program's
// guard; committing and withdrawing need none.
bool kqSession::openOutputFiles() {
    try {
        if (!asksHelpOrVersion())
            for (const PendingFile& file : pendingFiles)
                if (!file.list->addKeptStream(file.path, file.append))
                    unopenedFile();
    } catch (const std::bad_alloc&) {
        for (const PendingFile& file : pendingFiles)
            file.list->withdrawOwn();
        throw;
    }
    for (const PendingFile& file : pendingFiles) {
        if (fileUnopened)
            file.list->withdrawOwn();
        else
            file.list->commitKept();
    }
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

int kqSession::exitLevelOf(const kqCommandList& list) {
    if (list.isKey('?') || list.isKey('h'))
        return kExitHelp;
    if (list.isKey('e'))
        return kExitList;
    return list.isKey('v') ? kExitVersion : kExitNone;
}

int kqSession::allKeysExitLevel() {
    return pCmdList != nullptr ? exitLevelOf(*pCmdList) : kExitNone;
}

bool kqSession::isExit(int level) {
    return m_exitLevel >= level;
}

kqString kqSession::getExitInfo() {
    return exitInfoOf(m_exitLevel);
}

kqString kqSession::exitInfoOf(int level) {
    static const char* const kBecause[] = {"", " because of -e option", " because of -h option",
                                           " because of -v option"};
    const bool known = level >= kExitList && level <= kExitVersion;
    return kqString("ignored") + kqString(kBecause[known ? level : kExitNone]);
}
