#pragma once
// The trace of the steps in progress: "trace into" and "trace out of" lines at the tracing
// level, a log of them for the running test, and the innermost step's name for messages.
#include "kqstring.h"

// The names of the steps in progress, the innermost first.
class kqTrace : public kqList<kqString> {
public:
    kqString log;    // every trace line since the running test reset it
    kqString indent; // one '*' per step in progress

    void traceIn(kqString name);
    // Leaves the step and every step still open inside it; a name not open changes nothing.
    void traceOut(kqString name);
    kqString getCurName() const;
    void flush();

private:
    void writeLine(const kqString& line);
};

extern kqTrace g_trace;

// Runs step between the trace lines of name. A fault's jump out of the step leaves it open in
// the trace, which is how its message names it.
template <class Step>
void kqTraced(const char* name, Step step) {
    g_trace.traceIn(name);
    step();
    g_trace.traceOut(name);
}
