// Two tests whose parameter faults while the run writes it out: its name into a cell of the
// parameter-name table, or its value into the console's error line. The fault comes in the
// middle of a table line or a message, which the run must undo before the next test.
#include "fault_timers.h"
#include "faults.h"
#include "kqdefault.h"
#include "kqreg.h"
#include "kqtest.h"

namespace {

constexpr char kSourcePath[] = "tests/faults/output_fault_units";
// A test name of their own, so that a run can leave them out with -t-OutputFault.
constexpr char kTag[] = "OutputFaultTest//KQ_REG";

class FaultingNameCell : public kqDefault<int> {
public:
    using kqDefault<int>::kqDefault;

    kqCStream& nameToCStream(kqCStream& stream) const override {
        writeThroughNull();
        return stream;
    }
};

class FaultingValueText : public kqDefault<int> {
public:
    using kqDefault<int>::kqDefault;

    kqOStream& toOStream(kqOStream& stream) const override {
        writeThroughNull();
        return stream;
    }
};

FaultingNameCell nameCellParm(1, "FaultingName", "");
FaultingValueText valueTextParm(1, "FaultingText", "");

int succeeds() {
    return 0;
}

// A library status above 0 is a note: the run writes the error line, with the parameters.
int notes() {
    return 1;
}

// A test of one parameter, which its start attaches.
class ParameterTest : public kqTest {
public:
    ParameterTest(kqParameter& parm, kqCallFunc call, kqLoopTimer loopTimer, kqStatTimer statTimer,
                  const char* name)
        : kqTest(call, nullptr, loopTimer, statTimer, name, kSourcePath, kTag), parm(parm) {}

    bool canStart() override {
        parms.insert(parms.sentinel, &parm);
        return true;
    }

private:
    kqParameter& parm;
};

template <int (*call)()>
bool regParameterTest(kqParameter& parm, const char* name) {
    return kqRegTest(new ParameterTest(parm, call, faultLoop<call>, faultStat<call>, name));
}

const bool regNameCell = regParameterTest<succeeds>(nameCellParm, "faultNameCell");
const bool regValueText = regParameterTest<notes>(valueTextParm, "faultValueText");

} // namespace
