#include "kqtrace.h"

#include "kqstream.h"

// Trace lines go to the console stream, so the trace is built after it and destroyed before
// it: the framework's source list puts this unit right after the stream unit for that reason.
kqTrace g_trace;

void kqTrace::writeLine(const kqString& line) {
    g_ostrm.setMsgLevel(MSG_TRACE);
    g_ostrm << line;
    log << line;
    flush();
    g_ostrm.restoreMsgLevel();
}

void kqTrace::traceIn(kqString name) {
    indent << '*';
    writeLine(indent + "*****" + " trace into   " + name + "\n");
    insert(head, name);
}

// The out line uses the indent of the step's in line, so the two line up.
void kqTrace::traceOut(kqString name) {
    writeLine(indent + "*****" + " trace out of " + name + "\n");
    int depth = 0;
    iterator step = head;
    while (step != sentinel && step->value != name) {
        step = step->next;
        ++depth;
    }
    if (step == sentinel)
        return;
    erase(head, step->next);
    indent.resize(indent.length > depth ? indent.length - depth - 1 : 0, '*');
}

kqString kqTrace::getCurName() const {
    return isEmpty() ? kqString() : head->value;
}

void kqTrace::flush() {
    if (g_ostrm.outLevel >= g_ostrm.msgLevel)
        g_ostrm.flush();
}
