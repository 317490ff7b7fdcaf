#pragma once
// The report objects as the console report prints them: boxed blocks 79 characters wide.
#include "kqreport.h"
#include "kqstream.h"

// The run title box, as an error-level message, flushed.
kqOStream& operator<<(kqOStream& stream, kqReportTitle& title);
// The run summary box ("KQ Summary" and the counters), as an error-level message, flushed.
kqOStream& operator<<(kqOStream& stream, kqReportEnd& end);
// A test's title at the caller's message level, flushed: with the console's output level above 2
// every triple between separators, else the function line alone.
kqOStream& operator<<(kqOStream& stream, kqReportTestTitle& title);
// A test's result line ("-" and the tag, the function, the end date), as an error-level
// message, flushed; between separators with the console's output level above 2.
kqOStream& operator<<(kqOStream& stream, kqReportTestResult& result);
// The listing's cells each followed by a tab, the "\n" cells as line ends, at the caller's
// message level.
kqOStream& operator<<(kqOStream& stream, kqReportList& list);
