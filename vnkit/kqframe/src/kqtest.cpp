#include "kqtest.h"

#include "kqbase.h"
#include "kqctrl87.h"
#include "kqstream.h"

#include <iterator>

namespace {

const char* const resultTexts[] = {"was not run",
                                   "successfully",
                                   "wrong measure accuracy",
                                   "modified control status",
                                   "test data note",
                                   "lib function note",
                                   "note",
                                   "accuracy fail",
                                   "test data fail",
                                   "lib function fail",
                                   "exception",
                                   "fail"};

// -W: only the inexact exception stays masked.
constexpr unsigned int X87_ALL_BUT_INEXACT = 0x20;
constexpr unsigned int SSX_ALL_BUT_INEXACT = 0x1000;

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

} // namespace

const char* kqResultString(kqResult r) {
    if (r < 0 || r >= static_cast<int>(std::size(resultTexts)))
        return "unknown result";
    return resultTexts[r];
}

bool is_W_flagUsed = false;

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
        g_ctrl87.setExceptionValue(X87_ALL_BUT_INEXACT);
        g_ssx.setExceptionValue(SSX_ALL_BUT_INEXACT);
    }
}

bool kqTest::badCtrlStatus(bool& bad87, bool& badSSX) {
    bad87 = g_ctrl87.badStatus();
    badSSX = g_ssx.badStatus();
    return bad87 || badSSX;
}

void kqTest::clearCtrlStatus() {
    g_ctrl87.clear();
    g_ssx.clear();
}

void kqTest::printCtrlStatus(bool bad87, bool badSSX) {
    if (bad87)
        g_ostrm << MSG_NOTE << "-- Status    87: " << g_ctrl87.strSW() << "\n" << MSG_END;
    if (badSSX)
        g_ostrm << MSG_NOTE << "-- Status    SSX: " << g_ssx.strExceptionState() << "\n" << MSG_END;
}
