// Console answers of arbitrary bytes to the three common-data dialogues, every group asked: the
// timing method is one of the four, its loop counts are at least 1, the accuracy target is 1 to
// 50 % or none, the vector misalignment stays within one block, the shift between vectors stays
// fixed, and a common step parameter with a lower bound of 1 steps through no value below it.
#include "console.h"
#include "fuzz_input.h"

#include "capture.h"
#include "scripted_console.h"

#include "kqbase.h"
#include "kqcommondata.h"
#include "kqiterator.h"
#include "kqreg.h"
#include "kqtool.h"

namespace {

constexpr double kDefaultAccuracy = 0.05; // the timing tool's own until a dialogue sets one
constexpr double kNoTarget = 500.0;
constexpr int kFixedShift = 512;
constexpr int kWalkLimit = 64; // enough steps to see a value below the bound

void resetCommonData(kqStepIterator<int>& length) {
    g_tool.setMethodAuto();
    g_tool.accuracyTarget = kDefaultAccuracy;
    kqSetVectorAlign(0);
    kqSetVectorShift(0);
    length.reset();
    length.init(0, "VectorLength", "");
    length.setLowerBound(1);
    length.translate("32; 32768; *4");
}

bool isTarget(double accuracy) {
    return (accuracy >= 0.01 && accuracy <= 0.5) || accuracy == kNoTarget;
}

void requireTiming() {
    int loops = 0;
    int start = 0;
    int stop = 0;
    long long clocks = 0;
    if (g_tool.getMethodLoop(loops)) {
        require(loops >= 1 && g_tool.accuracyTarget == kDefaultAccuracy);
    } else if (g_tool.getMethodStat(loops, clocks)) {
        require(loops >= 1 && g_tool.accuracyTarget == kDefaultAccuracy);
    } else if (g_tool.getMethodBest(start, stop, clocks)) {
        require(start >= 1 && stop >= 1 && isTarget(g_tool.accuracyTarget));
    } else {
        require(g_tool.getMethodAuto() && isTarget(g_tool.accuracyTarget));
    }
}

void requireBounded(kqStepIterator<int>& length) {
    int count = 0;
    for (bool more = length.firstValue(); more && count < kWalkLimit; more = length.nextValue()) {
        require(length.value() >= 1);
        ++count;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kqStepIterator<int> length;
    static kqList<kqParameter*> common;
    if (common.isEmpty())
        common.insert(common.sentinel, &length);
    resetCommonData(length);
    g_pParmList = &common;

    const std::string path = scratchFile("answers", data, size);
    {
        const ScriptedConsole answers(path);
        const ConsoleGuard console{OUT_ERR};
        kqSession session;
        session.askMode = kqSession::kAskTiming | kqSession::kAskParams | kqSession::kAskMisalign;
        captureStdout([&] {
            session.beginCommonData();
            session.readCommonData();
            session.endCommonData();
        });
    }
    requireTiming();
    require(kqGetVectorAlign() > -KQ_ALIGN_MAX && kqGetVectorAlign() < KQ_ALIGN_MAX);
    require(kqGetVectorShift() == kFixedShift);
    requireBounded(length);
    g_pParmList = nullptr;
    std::remove(path.c_str());
    return 0;
}
