// The data that hold for the whole run, asked before the tests: the timing method, the common
// parameters the selected tests use and the placement of vectors in memory. Each value comes
// from a -d value, the ini file, the console (only for the groups the ask bits name) or its
// default.
#include "kqcommondata.h"

#include "kq.h"
#include "kqbase.h"
#include "kqreg.h"
#include "kqtestlist.h"
#include "kqtool.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kTitleWidth = 78; // the box's closing star stands in this column

// Decimal only: "0x10" is not a misalignment of 16, it is a typing error.
int decimalValue(const kqString& name, const kqString& text) {
    const char* begin = text.data != nullptr ? text.data : "";
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    while (end != begin && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == begin || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw kqException(kqInvalidValueText(name, text));
    return static_cast<int>(value);
}

kqString repeated(const char* piece, int count) {
    kqString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Gives the console to the dialogue and writes its box when its ask bit is set; otherwise the
// values come from -d, the ini file or the defaults. Whether the group was asked.
bool openDialogue(int askMode, int bit, const char* title) {
    if ((askMode & bit) == 0) {
        g_istrm.setIStream(nullptr);
        return false;
    }
    g_istrm.setIStream(&c_in);
    g_ostrm << MSG_FAIL << kqSession::getEnterTitle(title) << MSG_END;
    return true;
}

// A loop count: at least 1, at most the largest int.
int readCount(const char* name, int defaultValue) {
    kqDefault<int> count(defaultValue, name, "");
    count.setLowerBound(1);
    count.fromIStream(g_istrm);
    return count.value();
}

long long readClocks(const char* name, long long defaultValue) {
    kqDefault<long long> clocks(defaultValue, name, "");
    clocks.fromIStream(g_istrm);
    return clocks.value();
}

// 1 to 50 % is a target; anything else is so loose that it never stops a measurement.
void readAccuracy() {
    constexpr double kNoTarget = 500.0;
    kqDefault<int> accuracy(5, "Accuracy", "Accuracy, %");
    accuracy.fromIStream(g_istrm);
    const int percent = accuracy.value();
    g_tool.accuracyTarget = percent >= 1 && percent <= 50 ? percent * 0.01 : kNoTarget;
}

void readMethodNumbers(int method, const kqTool& defaults) {
    switch (method) {
    case kqTool::kMethodLoop: {
        int loops = 10;
        defaults.getMethodLoop(loops);
        g_tool.setMethodLoop(readCount("NumLoops", loops));
        return;
    }
    case kqTool::kMethodStat: {
        int calls = 3;
        long long clocks = 10000;
        defaults.getMethodStat(calls, clocks);
        const int numCalls = readCount("NumCalls", calls);
        g_tool.setMethodStat(numCalls, readClocks("TotalCpuClocks", clocks));
        return;
    }
    case kqTool::kMethodBest: {
        int start = 0;
        int stop = 0;
        long long minClocks = 0;
        kqTool::getAutoParameters(start, stop, minClocks);
        defaults.getMethodBest(start, stop, minClocks);
        const int startLoops = readCount("StartNumLoops", start);
        const int stopLoops = readCount("StopNumLoops", stop);
        g_tool.setMethodBest(startLoops, stopLoops, readClocks("MinCpuClocks", minClocks));
        break;
    }
    default:
        g_tool.setMethodAuto();
        break;
    }
    readAccuracy();
}

bool readChoice(const char* name, const char* yes, const char* no, bool defaultValue) {
    kqMapDefault<bool> choice;
    choice[true] = yes;
    choice[false] = no;
    choice.init(defaultValue, name, "");
    choice.fromIStream(g_istrm);
    return choice.value();
}

} // namespace

int DefaultAlign::validItem(kqString text) const {
    return decimalValue(m_name, text) % KQ_ALIGN_MAX;
}

int DefaultShift::validItem(kqString text) const {
    return decimalValue(m_name, text) & ~(KQ_ALIGN_MAX - 1);
}

kqString kqSession::getEnterTitle(kqString title) {
    const kqString stars = kqString(" ") + repeated("*", kTitleWidth) + "\n";
    const int margin = (80 - title.length) / 2;
    kqString line = " *";
    if (margin > 2)
        line += repeated(" ", margin - 2);
    line += title;
    if (line.length < kTitleWidth)
        line += repeated(" ", kTitleWidth - line.length);
    return stars + line + "*\n" + stars;
}

void kqSession::selectTestParameters() {
    if (g_pParmList == nullptr)
        return;
    // The probes of the selected tests must not ask anything.
    const int savedAsk = askMode;
    const bool savedBat = batMode;
    askMode = 0;
    batMode = true;
    pTestList->selectCommonParms(*conditions, *g_pParmList);
    askMode = savedAsk;
    batMode = savedBat;
}

void kqSession::beginCommonData() {
    g_ostrm.setOutLevel(OUT_PERF);
}

void kqSession::readCommonData() {
    const int asked = readTimingMethod() + readTestParameters() + readDataOffset();
    if (asked != 0)
        g_ostrm << MSG_FAIL << getEnterTitle("End of common specifications") << MSG_END;
}

void kqSession::endCommonData() {
    g_ostrm.setOutLevel(static_cast<OutputLevel>(levelMode));
    if ((askMode & kAskEachTest) == 0)
        g_istrm.setIStream(nullptr);
}

int kqSession::readTimingMethod() {
    kqTool defaults;
    if (initTimingMethod != nullptr)
        initTimingMethod(defaults);
    else
        defaults.setMethodAuto();
    const bool asked = openDialogue(askMode, kAskTiming, "Specify timing method, please");
    kqMapDefault<int> method;
    method[kqTool::kMethodAuto] = "Auto";
    method[kqTool::kMethodLoop] = "Manual";
    method[kqTool::kMethodStat] = "Statistic";
    method[kqTool::kMethodBest] = "Iterative";
    method.init(defaults.method, "Method", "");
    method.fromIStream(g_istrm);
    readMethodNumbers(method.value(), defaults);
    return asked ? kAskTiming : 0;
}

int kqSession::readTestParameters() {
    if (g_pParmList == nullptr || g_pParmList->isEmpty())
        return 0;
    const bool asked = openDialogue(askMode, kAskParams, "Specify common test parameters, please");
    for (kqParameter* parameter : *g_pParmList) {
        parameter->fromIStream(g_istrm);
        parameter->settable = false;
    }
    return asked ? kAskParams : 0;
}

int kqSession::readDataOffset() {
    const bool asked = openDialogue(askMode, kAskMisalign, "Specify vectors alignment, please");
    const bool byByte = readChoice("AlignVectorsBy", "byte", "element", false);
    kqSetAlignByByte(byByte);
    DefaultAlign align(0, "VectorAlign",
                       byByte ? "VectorAlign by Byte, 0..63" : "VectorAlign by Element, 0..63");
    align.fromIStream(g_istrm);
    kqSetVectorAlign(align.value());
    if (align.value() != 0)
        kqSetAlignSrc(readChoice("MisalignFirstVectorOnly", "yes", "no", true));
    // Never read: the shift between vectors is fixed.
    const DefaultShift shift(512, "MutualVectorShift",
                             "MutualVectorShift in Bytes, divisible by 64");
    kqSetVectorShift(shift.value());
    return asked ? kAskMisalign : 0;
}
