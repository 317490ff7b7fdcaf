#pragma once
// The report objects as rows of the comma-separated tables: the summary file written through
// g_ustrm, and the rows of the result and parameter-name tables. Nothing is quoted: a value
// holding "," spans several fields, and a reader takes a title line as its label and the rest.
#include "kqcstream.h"
#include "kqreport.h"
#include "kqstream.h"

// The summary file's title lines "label,value"; written at once.
kqUStream& operator<<(kqUStream& stream, kqReportTitle& title);
// The first piece of a test's row, "function,Class," without a line end (Class "Information"
// for the built-in "__kq" tests, else "Timing"); the stream holds it until the row's end.
kqUStream& operator<<(kqUStream& stream, kqReportTestTitle& title);
// The rest of the test's row and its line end, or for no test the column line: the whole row
// is written at once.
kqUStream& operator<<(kqUStream& stream, kqReportTestResult& result);
// "END_DATA" and the summary lines "label,value", the labels' blanks kept; written at once.
kqUStream& operator<<(kqUStream& stream, kqReportEnd& end);
// The listing's rows, cells joined by ",".
kqUStream& operator<<(kqUStream& stream, kqReportList& list);

// One row per title pair: label and value.
kqCStream& operator<<(kqCStream& stream, kqReportTitle& title);
// The listing's cells as columns, each "\n" cell ending a row.
kqCStream& operator<<(kqCStream& stream, kqReportList& list);
// A row "END_DATA", then one row per summary pair.
kqCStream& operator<<(kqCStream& stream, kqReportEnd& end);
