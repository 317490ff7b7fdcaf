#pragma once
// Which names are the built-in information pseudo-tests': their rows are no timings and they
// have no parameter-name line.
#include "kqstring.h"

// True for a name of a built-in information test; they all begin "__kq".
inline bool kqIsInformationTestName(const kqString& name) {
    return name.beginsWith("__kq");
}
