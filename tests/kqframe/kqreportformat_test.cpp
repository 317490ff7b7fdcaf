/*
 * Pins the layout rules of kqReportFormat, one table of cases per rule. Separator lines open and
 * close an 80-character box. Items are placed in a row by signed widths: a positive width pads to
 * a column and a negative one right-aligns. Framed lines are padded to 79 characters unless their
 * items overrun. Time text is hours, minutes and seconds, and long text is cut at blanks. The
 * helpers above the tests build the expected separator and framed lines.
 */
#include "kqreportformat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 79 characters: two corners around 77 dashes, as wide as a framed line's two bars and the 77
// columns between them.
const std::string kSeparator = "+" + std::string(77, '-') + "+\n";

std::string text(const kqString& s) {
    return s.c_str();
}

// "|" + the text padded to column 78 + "|" + line end: a framed line that fits.
std::string framed(const std::string& inside) {
    // inside must be at most 77 characters. For example, framed(" a") is "| a" plus 75 blanks and
    // "|\n".
    return "|" + inside + std::string(77 - inside.size(), ' ') + "|\n";
}

TEST(ReportFormat, SeparatorLinesOpenAndCloseTheBox) {
    // Starts unboxed. firstLine switches this object into boxed mode and lastLine switches it
    // back, so the same getLine("a") gives two different texts in the steps below.
    kqReportFormat format(false, {1, 11, 13, -79, -79, -79});
    EXPECT_EQ(text(kqReportFormat::sepLine()), kSeparator);
    EXPECT_EQ(kqReportFormat::sepLine().length, 80) << "79 characters and the line end";
    EXPECT_EQ(text(format.getLine("a")), "  a\n") << "unboxed: a blank for the frame, no closing";
    EXPECT_EQ(text(format.firstLine()), kSeparator);
    EXPECT_EQ(text(format.getLine("a")), framed(" a"));
    EXPECT_EQ(text(format.lastLine()), kSeparator);
    EXPECT_EQ(text(format.getLine("a")), "  a\n");
}

TEST(ReportFormat, ItemsArePlacedByTheirWidths) {
    const std::string long78(78, 'L');
    const std::string long77(77, 'M');
    const struct {
        const char* name;
        std::string row; // the line so far, a frame character first
        std::string item;
        int width;
        std::string line;
    } cases[] = {
        {"width 1 after the frame: one blank", "|", "CPU", 1, "| CPU"},
        {"pads up to the width", "| CPU", ":", 11, "| CPU      :"},
        {"one blank after a row of the width", "|1234567890", ":", 11, "|1234567890 :"},
        {"one blank after a longer row", "|12345678901", ":", 11, "|12345678901 :"},
        {"an empty item is not placed", "| CPU", "", 11, "| CPU"},
        {"width 0 at the start of a row", "", "x", 0, " x"},
        {"only the last row counts", "| long row of text\n|", "x", 3, "| long row of text\n|  x"},
        {"right-aligned ends before column 78", "|", "date", -79,
         "|" + std::string(73, ' ') + "date"},
        {"right-aligned of 77 starts at column 1", "", long77, -79, " " + long77},
        {"right-aligned after a long row: one blank", "|" + std::string(75, 'r'), "date", -79,
         "|" + std::string(75, 'r') + " date"},
        {"right-aligned of 78 follows one blank", "|", long78, -79, "| " + long78},
        {"right-aligned of 79 is dropped", "|", long78 + "x", -79, "|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kqString line(c.row.c_str());
        // The item goes at column width when the last row (the text after the final newline) is
        // shorter than that, else one blank after the row. A negative width right-aligns the item
        // to start at -width - 1 - length: "date" at -79 starts at 74, after 73 blanks. A start
        // below zero, as for a 79-character item, drops the item.
        kqReportFormat::setItem(line, c.item.c_str(), c.width);
        EXPECT_EQ(text(line), c.line);
    }
}

TEST(ReportFormat, AFramedLineIsPaddedTo79UnlessItsItemsRunPastTheFrame) {
    kqReportFormat format(true, {1, 12, 14, -79, -79, -79});
    const struct {
        const char* name;
        kqString items[4];
        std::string line;
    } cases[] = {
        {"padded and closed", {"Function", ":", "name", ""}, framed(" Function  : name")},
        {"the third right-aligned",
         {"Function", ":", "f", "Tue Nov 14 22:13:20 2023"},
         framed(" Function  : f" + std::string(39, ' ') + "Tue Nov 14 22:13:20 2023")},
        {"items up to column 77 are closed",
         {std::string(76, 'a').c_str(), "", "", ""},
         "| " + std::string(76, 'a') + "|\n"},
        {"an item in column 78 takes the frame's place",
         {std::string(77, 'a').c_str(), "", "", ""},
         "| " + std::string(77, 'a') + "\n"},
        {"an over-long line keeps its items and loses the frame",
         {"Function", ":", std::string(70, 'n').c_str(), ""},
         "| Function  : " + std::string(70, 'n') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth item ends at column 77: a 24-character date starts at 54, 39 blanks after the
        // 15 characters of "| Function  : f". The closing bar is added only when the items end
        // before column 78.
        EXPECT_EQ(text(format.getLine(c.items[0], c.items[1], c.items[2], c.items[3])), c.line);
    }
}

TEST(ReportFormat, OffsetsPadToAColumnUnlessTheRowIsLonger) {
    const struct {
        std::string row;
        int column;
        bool padded;
        std::string line;
    } cases[] = {
        {"|ab", 5, true, "|ab  "},
        {"|ab", 3, true, "|ab"},
        {"|abcd", 3, false, "|abcd"},
        {"x\n|ab", 4, true, "x\n|ab "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row + " to " + std::to_string(c.column));
        kqString line(c.row.c_str());
        // Returns true when the row is no longer than the column, equal included, so "|ab" to 3
        // stays as it is. setItemLeft then appends with no blank, unlike setItem, which puts one
        // blank after a row that reaches the width.
        EXPECT_EQ(kqReportFormat::setOffsetLine(line, c.column), c.padded);
        EXPECT_EQ(text(line), c.line);
        kqString left(c.row.c_str());
        kqReportFormat::setItemLeft(left, "Z", c.column);
        EXPECT_EQ(text(left), c.line + "Z") << "the item touches a longer row";
    }
}

TEST(ReportFormat, TimeTextIsHoursMinutesSeconds) {
    const struct {
        int seconds;
        const char* time;
    } cases[] = {
        {0, "00:00:00"},   {59, "00:00:59"},      {3725, "01:02:05"},
        {221, "00:03:41"}, {360000, "100:00:00"}, {2147483647, "596523:14:07"},
        {-1, "00:00:00"},  {-3725, "00:00:00"},   {-2147483647 - 1, "00:00:00"},
    };
    // Hours do not wrap at 24: 2147483647 is 596523 × 3600 + 847, and 847 seconds is 14:07. Any
    // negative count gives zero.
    for (const auto& c : cases)
        EXPECT_EQ(text(kqReportFormat::getTimeStr(c.seconds)), c.time) << c.seconds;
}

TEST(ReportFormat, PiecesAreCutAtTheLastBlankThatMakesThemFit) {
    const struct {
        const char* textBefore;
        int width;
        bool cut;
        const char* piece;
        const char* rest;
    } cases[] = {
        {"short", 10, false, "short", "unchanged"},
        {"exactly ten", 11, false, "exactly ten", "unchanged"},
        {"noblankatallhere", 5, false, "noblankatallhere", "unchanged"},
        {"aaa bbb", 5, true, "aaa", "bbb"},
        {"aaa bbb ccc ddd", 5, true, "aaa", "bbb ccc ddd"},
        {"aaa bbb ccc ddd", 7, true, "aaa bbb", "ccc ddd"},
        {"aaaaaaa bbb", 3, true, "aaaaaaa", "bbb"},
        {"a  b", 2, true, "a ", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textBefore);
        kqString piece(c.textBefore);
        kqString rest("unchanged");
        // A text no longer than width, or one with no blank, is left whole, and rest is not
        // touched. Otherwise the cut is at the last blank at an index up to width: for "aaa bbb
        // ccc ddd", width 7 takes the blank at 7 and width 5 the one at 3. Failing that, the first
        // blank is used, and only the blank cut at is dropped ("a  b" keeps "a ").
        EXPECT_EQ(kqReportFormat::getPieceItem(piece, rest, c.width), c.cut);
        EXPECT_STREQ(piece.c_str(), c.piece);
        EXPECT_STREQ(rest.c_str(), c.rest);
    }
}

} // namespace
