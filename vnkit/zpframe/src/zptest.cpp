#include "zptest.h"

#include "kqentrypoints.h"
#include "kqtrace.h"

#include <algorithm>

namespace {

// Every test starts its random data from this seed, whatever ran before it.
constexpr unsigned kRunSeed = 7;

constexpr char kMacroPrefix[] = "KQ_";
constexpr char kProductMacroPrefix[] = "ZP_";

// The library's text of a status; empty when the entry point or its answer is missing. The text
// comes from outside and is only ever appended as data.
kqString statusText(int status) {
    return kqString(zep_GetStatusString != nullptr ? zep_GetStatusString(status) : nullptr);
}

void writeDataLine(const kqString& text) {
    g_ostrm << MSG_DATA << text << MSG_END;
}

// The line that opens or closes a listing: side is "START" or "END".
void writeListingBanner(const char* side, const kqString& title) {
    kqString line;
    line << "======== OBJECTS OUTPUT " << side << " === " << title << " === OBJECTS OUTPUT " << side
         << " ========\n";
    writeDataLine(line);
}

} // namespace

bool zpTest::m_checkErrorsOnly = false;

zpTest::zpTest(kqCallFunc funcCall, kqInitFunc funcInit, kqLoopTimer loopMethod,
               kqStatTimer statMethod, kqString name, kqString sourcePath, kqString tag)
    : kqTest(funcCall, funcInit, loopMethod, statMethod, name, sourcePath, tag),
      parsedName(funcName) {}

int zpTest::run() {
    m_checkErrorsOnly = false;
    zpVector::m_seed = kRunSeed;
    return kqTest::run();
}

int zpTest::compareFunc(const kqTest* other) const {
    return parsedName.compare(zpFunc(other->funcName));
}

void zpTest::funcToCstrm() {
    g_cstrm.setNextColm(parsedName.prefix() + parsedName.baseName());
    g_cstrm.setNextColm(parsedName.typeName());
    g_cstrm.setNextColm(parsedName.descrName());
}

bool zpTest::isFloatFunction() {
    return kqTest::isFloatFunction() && (funcName.found("32f") || funcName.found("64f"));
}

kqString zpTest::regInfo() {
    const kqString text = kqTest::regInfo();
    const int at = text.find(kMacroPrefix);
    if (at == kqString::npos)
        return text;
    return text.substr(0, at) + kProductMacroPrefix +
           text.substr(at + kqString(kMacroPrefix).length);
}

// The allocator's cursor is shared: nothing here may allocate or free a recorded block until
// the walk ends. A block whose owner is not a vector prints as bytes rather than be misread.
int zpTest::printAllMemoryBlocks(kqString title) {
    if (!g_ostrm.beginMessage(MSG_DATA))
        return 0;
    g_trace.traceIn("printAllMemoryBlocks");
    printFirstDebugLine(title);
    int count = 0;
    int size = 0;
    void* owner = nullptr;
    for (void* block = kqMallocFirst(&size, &owner); block != nullptr;
         block = kqMallocNext(&size, &owner)) {
        auto* object = static_cast<kqObject*>(owner);
        if (object == nullptr || object == MEM_OBJECT_IS_SUBOBJECT)
            continue;
        printFirstBlockLine(++count, object, size);
        auto* vector = object != MEM_OBJECT_IS_BUFFER ? dynamic_cast<zpVector*>(object) : nullptr;
        if (vector != nullptr)
            printVectorBlock(vector);
        else
            printByteBlock(block, size);
        printLastBlockLine(count, object);
    }
    printLastDebugLine(title);
    g_ostrm.endMessage();
    g_trace.traceOut("printAllMemoryBlocks");
    return count;
}

void zpTest::printFirstDebugLine(kqString title) {
    writeListingBanner("START", title);
}

void zpTest::printLastDebugLine(kqString title) {
    writeListingBanner("END", title);
}

void zpTest::printFirstBlockLine(int number, kqObject* owner, int size) {
    if (!g_ostrm.beginMessage(MSG_DATA))
        return;
    kqString line;
    line << "======== Object " << number << ": ";
    if (owner != nullptr)
        line << owner->objectInfo();
    else
        line << "MemoryBlock size=" << size;
    g_ostrm << line << "\n";
    g_ostrm.endMessage();
}

void zpTest::printLastBlockLine(int, kqObject*) {
    writeDataLine("\n");
}

void zpTest::printVectorBlock(zpVector* vector) {
    if (!g_ostrm.beginMessage(MSG_DATA))
        return;
    g_ostrm << vector->getString() << "\n";
    g_ostrm.endMessage();
}

void zpTest::printByteBlock(void* data, int size) {
    if (!g_ostrm.beginMessage(MSG_DATA))
        return;
    g_ostrm << zpVector::getByteString(data, size) << "\n";
    g_ostrm.endMessage();
}

kqResult zpTest::checkStatus(int status, kqString function) {
    if (status == 0 || (status > 0 && m_checkErrorsOnly))
        return kqResultSuccess;
    const bool fail = status < 0;
    const kqResult r = fail ? kqResultLibFuncFail : kqResultLibFuncNote;
    // The library's text first: a fault in it finds no text of this frame to destroy.
    const kqString text = statusText(status);
    kqString line;
    line << (fail ? "--ZEP FAIL. " : "--ZEP NOTE. ") << "status = " << status;
    if (function.length > 0)
        line << " in " << function;
    line << ": " << text << "\n";
    g_ostrm << (fail ? MSG_FAIL : MSG_NOTE) << line << MSG_END;
    m_currentResult = std::max(m_currentResult, countedResult(r));
    return r;
}

kqResult zpTest::checkStatus(int status) {
    return checkStatus(status, parsedName);
}

void zpTest::regCacheParm(kqIterator<ZepiSize>& size, zpImage& image, kqResizeFunc resize) {
    attachCacheParm<kqCacheIteratorSize>(size, &image, resize);
}

void zpTest::regCacheParm(kqIterator<ZepiSize>& size, kqResizeFunc resize) {
    attachCacheParm<kqCacheIteratorSize>(size, nullptr, resize);
}
