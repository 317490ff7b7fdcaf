/*
 * Implements the record side of a registered test. Three public constructors delegate to one
 * private constructor that stores the names, callbacks and tag parts, stamps the time and clears
 * the run settings. The base virtuals give do-nothing defaults that a test unit may override. The
 * static allocator shares m_vectorShift and m_vectorNum across calls to place each data buffer
 * further on than the last. The all-vector operations walk the owner of every recorded block, and
 * the control-status helpers set up, read, print and clear the x87 and SSE watches.
 */
#include "kqtest.h"

#include "kqbase.h"
#include "kqcacheiter.h"
#include "kqcond.h"
#include "kqctrl87.h"
#include "kqdata.h"
#include "kqdefault.h"
#include "kqexcept.h"
#include "kqreg.h"
#include "kqtrace.h"

namespace {

// -W: only the inexact exception stays masked.
constexpr unsigned int kX87AllButInexact = 0x20;
constexpr unsigned int kSsxAllButInexact = 0x1000;

// Calls operation on the owner of every recorded block that has one; the owner tags answer
// false themselves.
template <class Operation>
int countOwners(Operation operation) {
    int count = 0;
    void* owner = nullptr;
    for (void* block = kqMallocFirst(nullptr, &owner); block != nullptr;
         block = kqMallocNext(nullptr, &owner))
        if (owner != nullptr && operation(*static_cast<kqObject*>(owner)))
            ++count;
    return count;
}

// Exact names only; without a list no function is hot.
bool isHotFunction(const kqString& name) {
    if (g_pHotList == nullptr)
        return false;
    // kqString == is exact, so case matters.
    for (const kqString& hot : *g_pHotList)
        if (hot == name)
            return true;
    return false;
}

} // namespace

// Read on every call of initCtrlStatus.
bool is_W_flagUsed = false;

// Shared by all tests; each constructor and each beginTest resets it through initSettings.
int kqTest::m_currentResult = kqResultNotRun;
int kqTest::m_hot = 0;
bool kqTest::m_pressing = false;
bool kqTest::m_cache = false;
int kqTest::m_numParmsColm = 0;
int kqTest::m_numResultColm = 0;
int kqTest::m_vectorShift = 0;
int kqTest::m_vectorNum = 0;

// "fft/forward/REG" gives testName "fft", description "forward" and macroName "REG"; "fft" alone
// leaves the other two empty.
kqTestInfo::kqTestInfo(kqString tag) {
    const int first = tag.find('/');
    if (first == kqString::npos) {
        testName = tag;
        return;
    }
    testName = tag.substr(0, first);
    const int second = tag.find('/', first + 1);
    if (second == kqString::npos) {
        description = tag.substr(first + 1);
        return;
    }
    description = tag.substr(first + 1, second - first - 1);
    macroName = tag.substr(second + 1);
}

kqTest::kqTest(kqLoopTimer loopMethod, kqStatTimer statMethod, kqString name, kqString sourcePath,
               kqString tag)
    : kqTest(nullptr, nullptr, loopMethod, statMethod, nullptr, name, sourcePath, tag) {}

kqTest::kqTest(kqCallFunc funcCall, kqInitFunc funcInit, kqLoopTimer loopMethod,
               kqStatTimer statMethod, kqString name, kqString sourcePath, kqString tag)
    : kqTest(funcCall, funcInit, loopMethod, statMethod, nullptr, name, sourcePath, tag) {}

kqTest::kqTest(kqOldTimer oldMethod, kqString name, kqString sourcePath, kqString tag)
    : kqTest(nullptr, nullptr, nullptr, nullptr, oldMethod, name, sourcePath, tag) {}

kqTest::kqTest(kqCallFunc funcCall, kqInitFunc funcInit, kqLoopTimer loopMethod,
               kqStatTimer statMethod, kqOldTimer oldMethod, kqString name, kqString sourcePath,
               kqString tag)
    : deprecatedFlag(false), funcName(name), srcName(sourcePath.getFileName()), testInfo(tag),
      result(kqResultNotRun), loopMethod(loopMethod), statMethod(statMethod), funcCall(funcCall),
      funcInit(funcInit), oldMethod(oldMethod), firstPass(true), bad87Seen(false),
      badSSXSeen(false), cacheIterator(nullptr), cacheRetry(false) {
    // Start and stop get the same moment, so a test that never ran shows no elapsed time.
    date.stopTime = date.start();
    // The qualified call names the base version; during construction a derived override could not
    // run anyway.
    kqTest::initSettings();
}

// parms drops only its entries: the parameters belong to the test units.
kqTest::~kqTest() {
    delete cacheIterator;
}

bool kqTest::tobeRun(const kqConditions& conditions) {
    if (!conditions.tobeRun(this))
        return false;
    // With -H alone (m_hot 1) the hot list does not filter; only kHotOnly requires the name to be
    // listed.
    return m_hot != kHotOnly || isHotFunction(funcName);
}

int kqTest::compareFunc(const kqTest* other) const {
    return funcName.compare(other->funcName);
}

bool kqTest::canStart() {
    return true;
}

void kqTest::flushStart() {}

bool kqTest::initData() {
    return true;
}

void kqTest::flushData() {}

double kqTest::getFlops() {
    // -1 marks a function without floating-point work, which isFloatFunction reads as false.
    return -1.0;
}

double kqTest::getDivisor() {
    return 1.0;
}

kqString kqTest::getUnit() {
    return " ";
}

void kqTest::parmsFromIstrm() {
    // In the order canStart attached them.
    for (kqParameter* parm : parms)
        parm->fromIStream(g_istrm);
}

void kqTest::constToOstrm() {}

void kqTest::beginTest() {
    initSettings();
}

void kqTest::endTest() {}

bool kqTest::isFloatFunction() {
    return getFlops() > 0;
}

bool kqTest::isHotLine() {
    return isHotFunction(funcName);
}

void kqTest::initSettings() {
    bad87Seen = false;
    badSSXSeen = false;
    cacheRetry = false;
    deprecatedFlag = false;
    m_currentResult = kqResultNotRun;
    cacheIterator = nullptr;
    firstPass = true;
    parms.erase(parms.head, parms.sentinel);
}

int kqTest::printAllMemoryBlocks(kqString) {
    // The base lists nothing.
    return 0;
}

void kqTest::outputConst() {
    // traceIn and traceOut name the same step, so the two names must match.
    g_trace.traceIn("constToOstrm");
    constToOstrm();
    g_trace.traceOut("constToOstrm");
}

// A fault in the probe comes back to its own guard; the caller's return point is in force
// again once the probe ends.
void kqTest::startAndStop() {
    // Declared outside the try, so the error-only level is still in force while the failure is
    // reported, and it is restored when the guard leaves scope.
    const kqOutLevelGuard quiet(OUT_ERR);
    try {
        VN_SIGNAL_GUARD();
        beginTest();
        // canStart's result is not checked; the probe goes on to flushStart and endTest either
        // way.
        canStart();
        flushStart();
        endTest();
    } catch (const kqException& e) {
        // Only a fault that arrived as a signal restores the control defaults.
        if (e.isSignal())
            kqRestoreCtrlDefaults();
        g_ostrm << MSG_FAIL << kqString(e.msg()) + " in startAndStop of " + funcName + " test\n"
                << MSG_END;
    }
}

// The running shift wraps before it reaches 32 KiB, so buffers never drift far apart.
constexpr int kVectorShiftWrap = 0x8000;

void* kqTest::allocate(int size, int align, void* owner) {
    // A negative align is a multiple of the vector alignment: if kqGetVectorAlign() gave 16, -2
    // would ask for 32.
    if (align < 0)
        align = -(align * kqGetVectorAlign());
    // Under the source-only setting, every vector after the first of a combination is requested
    // with align 0.
    if (kqGetAlignSrc() && m_vectorNum != 0)
        align = 0;
    void* p = kqMalloc(size, align, m_vectorShift, owner ? owner : MEM_OBJECT_IS_BUFFER);
    // The counters only advance when allocation succeeded.
    if (p) {
        ++m_vectorNum;
        // With a step of 4096, the shift runs 0, 4096 up to 28672, then returns to 0 instead of
        // reaching 32768.
        m_vectorShift += kqGetVectorShift();
        if (m_vectorShift >= kVectorShiftWrap)
            m_vectorShift = 0;
    }
    return p;
}

void* kqTest::allocate(int size, int align) {
    return allocate(size, align, nullptr);
}

void kqTest::deallocate(void* p) {
    kqFree(p);
}

int kqTest::reserveAllVectors() {
    return countOwners([](kqObject& owner) { return owner.reserveCopy(); });
}

int kqTest::resetAllVectors() {
    return countOwners([](kqObject& owner) { return owner.setReservedCopy(); });
}

// Under -W the values set here take effect at the next init; the key has already set them
// once, so every init uses them.
void kqTest::initCtrlStatus() {
    g_ctrl87.init();
    g_ssx.init();
    if (is_W_flagUsed) {
        g_ctrl87.setExceptionValue(kX87AllButInexact);
        g_ssx.setExceptionValue(kSsxAllButInexact);
    }
}

bool kqTest::badCtrlStatus(bool& bad87, bool& badSSX) {
    // Both out-parameters are written on every call.
    bad87 = g_ctrl87.badStatus();
    badSSX = g_ssx.badStatus();
    return bad87 || badSSX;
}

void kqTest::clearCtrlStatus() {
    g_ctrl87.clear();
    g_ssx.clear();
}

void kqTest::printCtrlStatus(bool bad87, bool badSSX) {
    // Each bad watch prints its own line, so both may appear.
    if (bad87)
        g_ostrm << MSG_NOTE << "-- Status    87: " << g_ctrl87.strSW() << "\n" << MSG_END;
    if (badSSX)
        g_ostrm << MSG_NOTE << "-- Status    SSX: " << g_ssx.strExceptionState() << "\n" << MSG_END;
}
