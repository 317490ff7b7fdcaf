// Where a run's keys come from and how they are applied: the arguments, the first line of the
// program's .cfg file or a compiled-in line; response files spliced in; every key echoed and
// applied. A run that stops here changes no file: the files the keys name are checked together
// once every key was applied, and only when nothing failed are the ini file to be written back
// and then the output files opened.
#include "kq.h"
#include "kqcmdline.h"
#include "kqdata.h"
#include "kqfileid.h"
#include "kqinifile.h"
#include "kqoption.h"
#include "kqreg.h"
#include "kqstream.h"

#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

constexpr char kCfgExt[] = ".cfg";
constexpr char kFatalFail[] = "FATAL FAIL: ";
constexpr char kOutputFatal[] = "FATAL FAIL: can't open output file for writing\n";
constexpr char kIniFatal[] = "FATAL FAIL: can't open ini-file for writing\n";

// Each '@' key of the list as read is replaced by its file's keys; the keys spliced in are not
// walked again, so a response file does not open another one. The files read are noted by the
// name they were opened by.
bool spliceResponseFiles(kqCommandList& list, kqList<kqString>& read) {
    bool allOpened = true;
    for (kqCommandList::iterator node = list.head; node != list.sentinel;) {
        const kqCommandList::iterator next = node->next;
        if (node->value.key == '@') {
            const kqString name = node->value.arg;
            list.erase(node, next);
            const bool opened = list.insertFromFile(name, next);
            if (opened)
                read.insert(read.sentinel, kqSession::getInPath(name));
            allOpened = opened && allOpened;
        }
        node = next;
    }
    return allOpened;
}

// The ini file opened to be written back, for a run that stops after all: it goes unwritten, and
// so does the file itself when its open created it.
void abandonIniFile(const kqString& created) {
    g_istrm.abandonIniFile();
    if (created.length > 0)
        std::remove(created.data);
}

} // namespace

bool kqSession::readCfgFile(kqString& line, kqString& name) {
    name = m_exePath.getFileTitle() + kCfgExt;
    // Read silently: a run without a .cfg file is the usual case.
    i_stream here(name, kIosRead | kIosUnresolved, false);
    if (!here.isOpen()) {
        name = m_exePath.getFileDir() + name;
        i_stream beside(name, kIosRead | kIosUnresolved, false);
        if (!beside.isOpen())
            return false;
        return readFirstLine(beside, line);
    }
    return readFirstLine(here, line);
}

// A .cfg file that fails to read gives no keys and stops the run, as a response file does.
bool kqSession::readFirstLine(i_stream& file, kqString& line) {
    if (!file.getline(line))
        line = "";
    if (file.readFailed())
        unopenedFile();
    return true;
}

void kqSession::takeKeySource(int argc, char** argv) {
    kqString line;
    kqString name;
    if (argc > 1) {
        pCmdList->setArgs(argc - 1, argv + 1);
        optionEcho += "\n";
    } else if (readCfgFile(line, name)) {
        // The next run reads it again: no key of this one may write it.
        keyFiles.insert(keyFiles.sentinel, name);
        // Keys that cannot all be held are a .cfg file that fails to read.
        if (!pCmdList->insertAllArgs(line.data != nullptr ? line.data : "", pCmdList->sentinel)) {
            reportUnread(name, outOfMemory());
            unopenedFile();
        }
        optionEcho += kqString("read from ") + name + " file\n";
    } else if (pCmdLine != nullptr) {
        pCmdList->setArgs(pCmdLine->data != nullptr ? pCmdLine->data : "");
        optionEcho += "set by _FORCE_CMDLINE preprocessor definition\n";
    } else {
        optionEcho = "";
    }
}

// The directories and the default title come from the keys as read, before any response file.
void kqSession::fixDirectories() {
    kqString arg;
    setInDir("");
    if (pCmdList->getArg('p', arg))
        setInDir(arg);
    setOutDir("");
    if (pCmdList->getArg('l', arg))
        setOutDir(arg);
    setDefName("");
    if (pCmdList->getArg('n', arg))
        setDefName(arg);
}

void kqSession::applyOption(char key, kqString arg) {
    const char keyText[] = {'-', key, '\0'};
    optionEcho += kqString(keyText) + arg + ": ";
    const kqOption* option = getOption(key);
    if (option == nullptr)
        optionEcho += "ignored: incorrect option key\n";
    else if (option->info == nullptr || option->apply == nullptr)
        optionEcho += "ignored: response file inside a response file\n";
    else
        echoAndApply(*option, arg);
}

// The echo text only describes: the key is applied also when its text begins "ignored".
void kqSession::echoAndApply(const kqOption& option, kqString arg) {
    optionEcho += option.info(arg) + "\n";
    option.apply(arg, this);
}

// Memory that runs out while the keys are taken stops the run before any file is opened. The
// echo is made whole here, as the files that receive it are not open yet; what it held is given
// back before the stop is reported, as the report takes memory of its own.
bool kqSession::applyKeys(kqString& echo) {
    try {
        for (const kqCommandKey& key : *pCmdList)
            applyOption(key.key, key.arg);
        optionEcho.moveInto(echo);
        return true;
    } catch (const std::bad_alloc&) {
        optionEcho.release();
        return false;
    }
}

// Written from texts that are there already, as memory may have run out for good: to standard
// output, which shows it even before the console stream takes it, and to the console's copies.
void kqSession::reportOutOfMemory() {
    writeConsoleLine({kFatalFail, outOfMemory(), "\n"});
}

// The echo, and the fatal line when the run stops; false when it stops.
bool kqSession::finishParse(const kqString& echo, const char* fatal) {
    g_ostrm << echo;
    if (fatal == nullptr)
        return true;
    g_ostrm << fatal;
    return false;
}

// The ini file to be written back is settled by its own open before any output file is
// emptied: no check made beforehand knows every reason that open has to refuse it. Memory that
// runs out while the files open leaves the ini file as a failed output file does, on its way to
// the program's guard.
bool kqSession::openRunFiles(bool writeBack, const kqString& echo) {
    const kqString iniTarget = writeBack ? kqWriteTarget(getInPath(iniName)) : kqString();
    const kqString iniMade =
        writeBack && access(iniTarget.data, F_OK) != 0 ? iniTarget : kqString();
    bool outputOpened = false;
    try {
        if (writeBack && !g_istrm.setIniFile(iniName, true))
            return finishParse(echo, kIniFatal);
        outputOpened = openOutputFiles();
    } catch (const std::bad_alloc&) {
        if (writeBack)
            abandonIniFile(iniMade);
        throw;
    }
    if (outputOpened)
        return finishParse(echo, nullptr);
    if (writeBack)
        abandonIniFile(iniMade);
    return finishParse(echo, kOutputFatal);
}

bool kqSession::parseCommandLine(int argc, char** argv) {
    m_exePath = argc > 0 ? argv[0] : "";
    batMode = false;
    askMode = 0;
    quickMode = false;
    enumMode = kNoListing;
    m_nameMode = 0;
    m_nameExit = false;
    fileUnopened = false;
    iniName = "";
    iniWrite = false;
    optionEcho = "Command line options: ";
    ownCmdList = std::make_unique<kqCommandList>();
    pCmdList = ownCmdList.get();

    keyFiles.erase(keyFiles.head, keyFiles.sentinel);
    takeKeySource(argc, argv);
    m_exitLevel = exitLevelOf(*pCmdList);
    fixDirectories();
    g_ostrm.setOutLevel(OUT_PERF);
    if (!spliceResponseFiles(*pCmdList, keyFiles))
        unopenedFile();
    kqString echo;
    const bool keysTaken = applyKeys(echo);

    // An ini file is written back only by a run that measures, with no exit key in any source:
    // its echo says so otherwise.
    const bool writeBack = iniWrite && allKeysExitLevel() == kExitNone;
    const bool iniRead = iniName.length > 0 && !iniWrite;
    // After a shortage too: the signal file of a -g key taken before it is checked as after any
    // other fatal stop.
    checkFileUses();
    if (!keysTaken) {
        reportOutOfMemory();
        outOfMemoryShown = true;
        return false;
    }
    if (fileUnopened)
        return finishParse(echo, kOutputFatal);
    if (!openRunFiles(writeBack, echo))
        return false;
    if (iniRead)
        g_istrm.setIniFile(iniName, false);
    updateOptions();
    return true;
}
