// The run's frame: the CSV column-title line, the run header on every stream, the run summary
// and the signal file that tells a watcher the run has ended (and is gone while it runs).
#include "kq.h"
#include "kqcstream.h"
#include "kqfileid.h"
#include "kqreplacefile.h"
#include "kqreport.h"
#include "kqreportformat.h"
#include "kqreportsum.h"
#include "kqreporttext.h"
#include "kqtest.h"
#include "kqtestlist.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Whole seconds of the run, within what the time text takes.
int elapsedSeconds(const kqDate& date) {
    const double seconds = std::difftime(date.stopTime, date.startTime);
    return seconds < INT_MAX ? static_cast<int>(seconds) : INT_MAX;
}

// The elapsed time, the end date as ctime gives it (with its own line end) and an empty line.
kqString signalText(const kqDate& date) {
    kqString text = kqReportFormat::getTimeStr(elapsedSeconds(date));
    text << "\n";
    const time_t end = date.stopTime;
    // ctime has no text for a time it cannot represent; the file keeps its three lines.
    const char* calendar = std::ctime(&end);
    text << (calendar != nullptr ? calendar : "\n") << "\n";
    return text;
}

// Writes the signal to a temporary file that then takes the name, so that a waiting script
// sees it whole or not at all; a failure is reported. False, with nothing done, when the name
// stands for something to be written where it is: a symbolic link, a file of several names, a
// device or a pipe, the console's file.
bool replaceSignal(const kqString& name, const kqString& text) {
    struct stat info;
    const bool absent = lstat(name.data, &info) != 0;
    if (absent ? errno != ENOENT : !kqMayReplace(name, info))
        return false;
    const std::unique_ptr<kqReplacementFile> file =
        absent ? std::make_unique<kqReplacementFile>(name)
               : std::make_unique<kqReplacementFile>(name, info);
    if (file->cannotKeepOwner())
        return false;
    const int reason = file->commit(text);
    if (reason != 0)
        reportUnwritten(name, reason);
    return true;
}

// The files the console and standard input are belong to whoever started the run.
bool isOpenAsStandardStream(const kqString& name) {
    const kqFileId file(name);
    return file.isOpenOn(STDIN_FILENO) || file.isOpenOn(STDOUT_FILENO) ||
           file.isOpenOn(STDERR_FILENO);
}

void cellsToCStream(std::initializer_list<const char*> titles) {
    for (const char* title : titles)
        g_cstrm.setNextColm(title);
}

} // namespace

void kqSession::kqFuncTitleToCStream() {
    cellsToCStream({"function"});
}

void kqSession::kqParmsTitleToCStream() {
    cellsToCStream({"Parm1", "Parm2", "Parm3", "Parm4", "Parm5", "Parm6", "Parm7", "Parm8"});
}

void kqSession::zpFuncTitleToCStream() {
    cellsToCStream({"funcBase", "funcDataType", "funcDescriptor"});
}

void kqSession::zpParmsTitleToCStream() {
    cellsToCStream({"Len/Size", "Parm1", "Parm2", "Parm3", "Parm4", "scaleFactor"});
}

void kqSession::funcTitleToCStream() {
    kqFuncTitleToCStream();
}

void kqSession::parmsTitleToCStream() {
    kqParmsTitleToCStream();
}

void kqSession::resultTitleToCStream() {
    cellsToCStream({"Comment", "Clocks", "per", "Time (usec)", "MFlops"});
    if (kqTest::m_hot != 0)
        cellsToCStream({"Interest"});
}

void kqSession::putTableTitleLine() {
    funcTitleToCStream();
    parmsTitleToCStream();
    kqTest::m_numParmsColm = g_cstrm.numColm;
    resultTitleToCStream();
    kqTest::m_numResultColm = g_cstrm.numColm - kqTest::m_numParmsColm;
    g_cstrm.lineOut(0);
}

void kqSession::putTableTitle() {
    putTableTitleLine();
    if ((m_nameMode & kNameTable) == 0)
        return;
    const kqLentFiles nameTable(g_cstrm, g_qstrm);
    putTableTitleLine();
}

void kqSession::outputHeader() {
    kqReportTitle title(*pTestList);
    g_ostrm << title;
    g_cstrm << title;
    g_qstrm << title;
    g_ustrm << title;
    kqReportTestResult columns(nullptr);
    g_ustrm << columns;
}

void kqSession::outputFooter() {
    kqReportEnd end(*pTestList);
    g_ostrm << MSG_FAIL << end << MSG_END;
    g_ustrm << end;
}

// Only a plain file can be an earlier run's signal, wherever it lies (/dev/shm too): a device or
// a pipe named by -g stays, and so does the file the console or standard input is (whatever name
// leads there) and any file a name reaches through a process's descriptors (/dev/stdout,
// /dev/fd/3, /proc/self/fd/3, a link to one of them), which some process holds open. The file a
// symbolic link leads to goes and the link stays, so the new signal appears where the old one
// was; a file its directory does not let go is emptied instead.
void kqSession::removeOldSignal() {
    if (sglName.length == 0 || kqReachesThroughDescriptor(sglName))
        return;
    std::error_code missing;
    const std::filesystem::path target = std::filesystem::canonical(sglName.data, missing);
    struct stat info;
    if (missing || stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        isOpenAsStandardStream(target.c_str()))
        return;
    if (std::remove(target.c_str()) == 0)
        return;
    // When this fails too the file stays as it was, until the run's end replaces it.
    [[maybe_unused]] const int emptied = truncate(target.c_str(), 0);
}

// Written where the name stands when it cannot take the name's place whole; a failure to open or
// write it is a failed write, as for any file of the run.
void kqSession::outputSignal() {
    if (sglName.length == 0)
        return;
    const kqString text = signalText(runDate);
    if (replaceSignal(sglName, text))
        return;
    o_stream file(sglName, kIosWrite | kIosUnresolved, false);
    if (!file.isOpen()) {
        reportUnwritten(sglName, errno);
        return;
    }
    file << text;
}
