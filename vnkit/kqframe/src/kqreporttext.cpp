#include "kqreporttext.h"

#include "kqreportformat.h"

#include <array>

namespace {

// Output levels above 2 (every -L mask but E alone) frame a test's title and result.
constexpr int kFramedAbove = 2;
// A right-aligned item ends just before the closing "|".
constexpr int kRight = -(kqReportFormat::kCloseColumn + 1);
using Columns = std::array<int, kqReportFormat::kItems>;
// Label, ":" and value columns, the ":" after the block's longest label; then the right-aligned
// date (test title) or start (run title). The summary fills only its first item.
constexpr Columns kRunTitleColumns = {1, 11, 13, kRight, kRight, kRight};
constexpr Columns kRunSummaryColumns = {1, 33, 34, kRight, kRight, kRight};
constexpr Columns kTestTitleColumns = {1, 12, 14, kRight, kRight, kRight};
// The tag, the function after the longest tag, the end date.
constexpr Columns kTestResultColumns = {1, 14, kRight, kRight, kRight, kRight};

// The lines between separator lines when the console's level asks for a framed block.
kqString testBlock(const kqString& lines) {
    if (g_ostrm.outLevel <= kFramedAbove)
        return lines;
    return kqReportFormat::sepLine() + lines + kqReportFormat::sepLine();
}

kqOStream& writeMessage(kqOStream& stream, const kqString& text) {
    return stream << MSG_FAIL << text << MSG_END_FLUSH;
}

} // namespace

// The pairs before "Start"; the start time alone on its line, right-aligned.
kqOStream& operator<<(kqOStream& stream, kqReportTitle& title) {
    kqReportFormat format(false, kRunTitleColumns);
    kqString text = format.firstLine();
    bool started = false;
    kqString start;
    kqForEachGroup<2>(title, [&](const kqString& label, const kqString& value) {
        if (label == "Start") {
            started = true;
            start = value;
        } else if (!started) {
            text += format.getLine(label, ":", value);
        }
    });
    text += format.getLine("Test", ":", "Timing");
    if (started)
        text += format.getLine("", "", "", start);
    return writeMessage(stream, text + format.lastLine());
}

kqOStream& operator<<(kqOStream& stream, kqReportEnd& end) {
    kqReportFormat format(false, kRunSummaryColumns);
    kqString text = format.firstLine();
    text += format.getLine("KQ Summary");
    kqForEachGroup<2>(end, [&](const kqString& label, const kqString& value) {
        text += format.getLine(label + " : " + value);
    });
    return writeMessage(stream, text + format.lastLine());
}

kqOStream& operator<<(kqOStream& stream, kqReportTestTitle& title) {
    const kqReportFormat format(true, kTestTitleColumns);
    const bool everyTriple = g_ostrm.outLevel > kFramedAbove;
    kqString lines;
    kqForEachGroup<3>(title,
                      [&](const kqString& label, const kqString& value, const kqString& third) {
                          if (everyTriple || lines.length == 0)
                              lines += format.getLine(label, ":", value, third);
                      });
    stream << testBlock(lines);
    stream.flush();
    return stream;
}

kqOStream& operator<<(kqOStream& stream, kqReportTestResult& result) {
    const kqReportFormat format(true, kTestResultColumns);
    return writeMessage(stream, testBlock(format.getLine(kqString("-") + result.tag,
                                                         result.funcName, result.endDate)));
}

kqOStream& operator<<(kqOStream& stream, kqReportList& list) {
    kqString text;
    for (const kqString& cell : list)
        text += cell == "\n" ? cell : cell + "\t";
    return stream << text;
}
