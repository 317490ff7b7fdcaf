// Three tests whose measured functions fault, registered like any test unit's, so that a run
// meets them between the real tests.
#include "fault_timers.h"
#include "faults.h"
#include "kqreg.h"
#include "kqtest.h"

namespace {

constexpr char kSourcePath[] = "tests/faults/fault_units";
constexpr char kTag[] = "FaultTest//KQ_REG";

// One test of no parameters: its single measurement is the call that faults.
template <int (*call)()>
bool regFaultTest(const char* name) {
    return kqRegTest(
        new kqTest(call, nullptr, faultLoop<call>, faultStat<call>, name, kSourcePath, kTag));
}

const bool regNull = regFaultTest<writeThroughNull>("faultNullWrite");
const bool regDivide = regFaultTest<divideByZero>("faultDivideByZero");
const bool regX87 = regFaultTest<x87InvalidOperation>("faultX87Invalid");

} // namespace
