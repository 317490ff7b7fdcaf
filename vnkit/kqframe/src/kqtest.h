#pragma once
// The result codes of a measurement and of a test, and the operations that act on all tests at
// once: the reserve and reset of every recorded data vector and the x87 and SSE control status.
#include "kqstring.h"

// Larger is worse: 1 to 6 are usable results, 7 and above end the running test.
using kqResult = int;

// The text of a result code, "unknown result" for a code outside 0 to 11.
const char* kqResultString(kqResult r);

// -W: every initialisation of the control status unmasks all exceptions but inexact.
extern bool is_W_flagUsed;

class kqTest {
public:
    // reserveCopy() of the owner of every recorded block; the number that made a copy.
    static int reserveAllVectors();
    // setReservedCopy() of the owner of every recorded block; the number that put theirs back.
    static int resetAllVectors();
    // Applies the x87 and SSE defaults and zeroes the watch: before each parameter set.
    static void initCtrlStatus();
    // Whether the x87 and the SSE watch saw a flag other than inexact; true when either did.
    static bool badCtrlStatus(bool& bad87, bool& badSSX);
    // Zeroes the watch and clears the flags.
    static void clearCtrlStatus();
    // Notes the flags of each watch that is bad.
    static void printCtrlStatus(bool bad87, bool badSSX);
};
