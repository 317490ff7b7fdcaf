// The outputs of one measured combination: the parameter line before the timing, the error and
// result lines after it, the CSV result row and its held-back deprecated copy, the
// parameter-name lines of the -q tables, the registration note and the clock number format.
#include "kqcacheiter.h"
#include "kqcputick_gcc.h"
#include "kqcstream.h"
#include "kqinfoname.h"
#include "kqnamelines.h"
#include "kqtest.h"
#include "kqtrace.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// The name table's files, lent to the result table while it writes a name line. Not a local: a
// fault in the line jumps past every destructor, and the run's fault path gives them back.
std::optional<kqLentFiles> lentNameTable;

// The widths of the result line's fields; a longer text is not cut.
constexpr int kAccuracyWidth = 5;
constexpr int kCommentWidth = 10;
constexpr int kFigureWidth = 9;

kqString padRight(kqString text, int width) {
    if (text.length < width)
        text.resize(width, ' ');
    return text;
}

kqString padLeft(const kqString& text, int width) {
    if (text.length >= width)
        return text;
    kqString blanks;
    blanks.resize(width - text.length, ' ');
    return blanks + text;
}

kqString doubleText(double value) {
    kqString text;
    text << value;
    return text;
}

kqString formatted(const char* format, int decimals, double x) {
    char buffer[64]; // a double in "%.Nf" with at most 8 integer digits, or "%.3e"
    std::snprintf(buffer, sizeof buffer, format, decimals, x);
    return kqString(buffer);
}

// Decimals of the fixed-point clock format by size: three significant digits, at least.
int clockDecimals(double x) {
    const double bounds[] = {100, 10, 1, 0.1, 0.01, 0.001};
    int decimals = 0;
    for (double bound : bounds) {
        if (x >= bound)
            return decimals;
        ++decimals;
    }
    return decimals;
}

// The value, or 0 (an empty cell) when it is not a finite number.
double finiteOrNone(double x) {
    return std::isfinite(x) ? x : 0;
}

} // namespace

void kqTest::putTextParms(MessageLevel level) {
    if (!g_ostrm.beginMessage(level))
        return;
    if (cacheIterator != nullptr)
        g_ostrm << cacheIterator->getComment() + ":";
    kqTraced("parmsToOstrm", [&] { parmsToOstrm(); });
    g_ostrm << "\n";
    g_ostrm.endMessage();
}

void kqTest::putTextParms() {
    putTextParms(static_cast<MessageLevel>(g_ostrm.msgLevel));
}

void kqTest::parmsToOstrm() {
    for (kqParameter* parm : parms)
        parm->toOStream(g_ostrm);
}

void kqTest::parmsToCstrm() {
    for (kqParameter* parm : parms)
        parm->toCStream(g_cstrm);
}

void kqTest::parmsNameToCstrm() {
    for (kqParameter* parm : parms)
        parm->nameToCStream(g_cstrm);
}

void kqTest::funcToCstrm() {
    g_cstrm.setNextColm(funcName);
}

// The result cells start in the first result column whatever the function and parameters
// filled.
void kqTest::putTableParms() {
    kqTraced("funcToCstrm", [&] { funcToCstrm(); });
    kqTraced("parmsToCstrm", [&] { parmsToCstrm(); });
    g_cstrm.numColm = m_numParmsColm;
}

void kqTest::putTableResult(kqResult r) {
    putTableParms();
    kqTraced("resultToCstrm", [&] { resultToCstrm(r); });
    g_cstrm.lineOut(m_numParmsColm + m_numResultColm);
}

// Cell 4 is the time per call in microseconds; without a frequency it stays empty.
void kqTest::resultToCstrm(kqResult) {
    const int mhz = kqCpuTicker::getFreq();
    g_cstrm.setNextColm(getComment());
    g_cstrm.setNextColm(perfString(false));
    g_cstrm.setNextColm(getUnit());
    g_cstrm.setNextColm(mhz > 0 ? doubleText(tool.funcTicks / mhz) : kqString());
    g_cstrm.setNextColm(perfString(true));
    g_cstrm.setNextColm(isHotLine() ? "Hot" : "");
}

void kqTest::putTableResult_Deprecated(kqResult r) {
    if (setDeprecatedFlag(true)) {
        putTableParms();
        kqTraced("resultToCstrm", [&] { resultToCstrm(r); });
        g_cstrm.linePostpone();
    }
    setDeprecatedFlag(false);
}

bool kqTest::setDeprecatedFlag(bool on) {
    deprecatedFlag = on;
    if (!on) {
        for (kqParameter* parm : parms)
            parm->setDeprecatedFlag(false);
        return false;
    }
    bool flagged = false;
    for (kqParameter* parm : parms) {
        if (!parm->isDeprecatedParm())
            continue;
        if (!parm->setDeprecatedFlag(true))
            return false;
        flagged = true;
    }
    return flagged;
}

void kqTest::putTextError(kqResult r) {
    if (r < kqResultWrongAccuracy)
        return;
    g_ostrm << (r < kqResultAccuracyFail ? MSG_NOTE : MSG_FAIL) << "-- " << kqResultString(r)
            << " on test parameters:\n";
    putTextParms();
    g_ostrm << MSG_END;
}

void kqTest::putTextResult(kqResult r) {
    if (r < kqResultSuccess || r > kqResultNote)
        return;
    if (!g_ostrm.beginMessage(r == kqResultSuccess ? MSG_PERF : MSG_NOTE))
        return;
    if (r != kqResultSuccess)
        g_ostrm << "-- performance:\n";
    g_ostrm << testResultString() + "\n";
    g_ostrm.endMessage();
}

// The test unit's figures first: a fault in them finds no text of this frame to destroy.
kqString kqTest::testResultString() {
    const double divisor = getDivisor();
    const kqString perElement = perfString(false);
    kqString text;
    if (tool.method == kqTool::kMethodAuto || tool.method == kqTool::kMethodBest)
        text << "  acc=" << padRight(kqTool::getAccuracyStr(tool.accuracy), kAccuracyWidth);
    text << "  " << padRight(tool.comment, kCommentWidth);
    text << "  perf=" << padLeft(doubleText(tool.funcTicks), kFigureWidth) << "/"
         << padLeft(doubleText(divisor), kFigureWidth) << "=" << padLeft(perElement, kFigureWidth)
         << " clocks";
    return text;
}

void kqTest::outputResult(kqResult r) {
    if (r == kqResultNotRun)
        return;
    putTextError(r);
    putTextResult(r);
    if (r > kqResultNote)
        return;
    putTableResult(r);
    putTableResult_Deprecated(r);
}

void kqTest::outputRegInfo() {
    if (!g_ostrm.beginMessage(MSG_PERF))
        return;
    g_ostrm << regInfo() + "\n";
    g_ostrm.endMessage();
}

kqString kqTest::regInfo() {
    kqString text = "   Test has been registered";
    if (testInfo.macroName.length > 0)
        text << " by " << testInfo.macroName << " macro";
    kqStringList present;
    const std::pair<bool, const char*> callbacks[] = {{loopMethod != nullptr, "loopMethod"},
                                                      {statMethod != nullptr, "statMethod"},
                                                      {oldMethod != nullptr, "oldMethod"},
                                                      {funcCall != nullptr, "funcCall"}};
    for (const auto& [given, name] : callbacks)
        if (given)
            present.insert(present.sentinel, name);
    if (present.isEmpty())
        return text + " without any function to call.\n No standard timing method is available";
    if (funcInit != nullptr)
        present.insert(present.sentinel, "funcInit");
    text << " with " << kqJoinTexts(present, ", ") << ".";
    return text + "\n   " + measuringCallback() + " is called for measuring.";
}

const char* kqTest::measuringCallback() const {
    if (oldMethod != nullptr)
        return "oldMethod";
    if (funcCall != nullptr && tool.setUse)
        return "funcCall with Set&Use";
    if (funcCall != nullptr && loopMethod == nullptr && statMethod == nullptr)
        return "funcCall";
    const bool counting = tool.method == kqTool::kMethodAuto || tool.method == kqTool::kMethodBest;
    if (tool.method == kqTool::kMethodStat || (counting && tool.countCalls))
        return statMethod != nullptr ? "statMethod" : "loopMethod";
    return loopMethod != nullptr ? "loopMethod" : "statMethod";
}

kqString kqTest::getComment() {
    if (deprecatedFlag)
        return "deprecated";
    if (cacheIterator != nullptr)
        return cacheIterator->getComment() + " " + tool.comment;
    return tool.comment;
}

double kqTest::performance(bool flops) {
    const double clocks = tool.funcTicks;
    if (!flops) {
        const double divisor = getDivisor();
        return divisor > 0 ? finiteOrNone(clocks / divisor) : 0;
    }
    const int mhz = kqCpuTicker::getFreq();
    if (!isFloatFunction() || clocks <= 0 || mhz <= 0)
        return 0;
    return finiteOrNone(getFlops() * mhz / clocks);
}

kqString kqTest::perfString(bool flops) {
    return formatClocks(performance(flops));
}

kqString kqTest::formatClocks(double x) {
    if (!std::isfinite(x) || x <= 0)
        return kqString();
    constexpr double kFixedFrom = 0.0001;
    constexpr double kFixedUpTo = 10000000;
    if (x < kFixedFrom || x > kFixedUpTo)
        return formatted("%.*e", 3, x);
    return formatted("%.*f", clockDecimals(x), x);
}

void kqTest::putTableName() {
    if (kqIsInformationTestName(funcName))
        return;
    if (kqNameLines::m_nameMode & kqNameLines::kNamesInResults)
        putTableNameLine();
    if (kqNameLines::m_nameMode & kqNameLines::kNameTable) {
        lentNameTable.emplace(g_cstrm, g_qstrm);
        putTableNameLine();
        giveBackNameTable();
    }
}

void kqTest::giveBackNameTable() {
    lentNameTable.reset();
}

void kqTest::putTableNameLine() {
    kqTraced("funcToCstrm", [&] { funcToCstrm(); });
    kqTraced("parmsNameToCstrm", [&] { parmsNameToCstrm(); });
    g_cstrm.numColm = m_numParmsColm;
    g_cstrm.setNextColm("parmNames");
    g_cstrm.lineOut(m_numParmsColm + m_numResultColm);
}
