/*
 * Turns the report objects into comma-separated rows for two streams. On a kqUStream, writeRows
 * writes only complete lines and holds a partial one until a later text ends it, which lets the
 * test title piece and its result form one row. A kqCStream is handed labels, values and cells one
 * at a time and separates them itself. Titles and ends are read as label-value pairs.
 */
#include "kqreportsum.h"

#include "kqinfoname.h"

namespace {

// "label,value" lines of a label-value list.
kqString pairLines(const kqStringList& pairs) {
    kqString text;
    // For the pairs {"Host","box1","OS","Linux"} this gives "Host,box1\nOS,Linux\n".
    kqForEachGroup<2>(pairs, [&](const kqString& label, const kqString& value) {
        text << label << "," << value << "\n";
    });
    return text;
}

// Each file takes the complete rows in one write at once, so nothing waits in a buffer.
kqUStream& writeRows(kqUStream& stream, const kqString& text) {
    stream.writeRows(text);
    return stream;
}

void pairRows(kqCStream& stream, const kqStringList& pairs) {
    kqForEachGroup<2>(pairs, [&](const kqString& label, const kqString& value) {
        stream << label << value << "\n";
    });
}

} // namespace

kqUStream& operator<<(kqUStream& stream, kqReportTitle& title) {
    return writeRows(stream, pairLines(title));
}

kqUStream& operator<<(kqUStream& stream, kqReportTestTitle& title) {
    const kqString name = title.funcName();
    kqString piece;
    // The trailing "," joins the cells of the result written next; with no line end, writeRows
    // keeps this piece until that row ends.
    piece << name << "," << (kqIsInformationTestName(name) ? "Information" : "Timing") << ",";
    return writeRows(stream, piece);
}

kqUStream& operator<<(kqUStream& stream, kqReportTestResult& result) {
    // The line end completes the row whose title piece is still held.
    return writeRows(stream, result.sumRow + "\n");
}

kqUStream& operator<<(kqUStream& stream, kqReportEnd& end) {
    return writeRows(stream, kqString("END_DATA\n") + pairLines(end));
}

// A "\n" cell ends its row without a "," on either side.
kqUStream& operator<<(kqUStream& stream, kqReportList& list) {
    kqString text;
    bool rowStart = true;
    for (const kqString& cell : list) {
        // For the cells {"a","b","\n","c"} this gives "a,b\nc": no "," goes before a "\n" cell or
        // after one.
        const bool rowEnd = cell == "\n";
        if (!rowStart && !rowEnd)
            text << ",";
        text << cell;
        rowStart = rowEnd;
    }
    stream << text;
    return stream;
}

kqCStream& operator<<(kqCStream& stream, kqReportTitle& title) {
    pairRows(stream, title);
    return stream;
}

kqCStream& operator<<(kqCStream& stream, kqReportList& list) {
    for (const kqString& cell : list)
        stream << cell;
    return stream;
}

kqCStream& operator<<(kqCStream& stream, kqReportEnd& end) {
    stream << "END_DATA"
           << "\n";
    pairRows(stream, end);
    return stream;
}
