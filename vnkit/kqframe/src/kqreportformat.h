#pragma once
// The 79-column text box of the console report: separator lines, and lines of up to six items
// each placed by its column width, framed with "|" while the box is open.
#include "kqstring.h"

#include <array>

class kqReportFormat {
public:
    static constexpr int kItems = 6;
    static constexpr int kCloseColumn = 78; // the closing "|"; columns count from the frame, 0

    bool boxed;
    // Per item: w >= 0 starts the item at column w, or one blank after a longer row; w < 0
    // ends it just before column -w-1 (right-aligned), or drops it when it cannot fit there.
    std::array<int, kItems> widths;

    kqReportFormat(bool boxed, const std::array<int, kItems>& widths);

    // Opens the box: the separator line, and every later line framed.
    kqString firstLine();
    // Closes the box: the separator line, and every later line unframed.
    kqString lastLine();
    // "+", 77 "-", "+" and the line end.
    static kqString sepLine();
    // One line of the items, each at its width; empty items are left out.
    kqString getLine(kqString item1, kqString item2 = "", kqString item3 = "", kqString item4 = "",
                     kqString item5 = "", kqString item6 = "") const;

    // "|" when boxed, else " ".
    void setStartLine(kqString& line) const;
    static void setItem(kqString& line, kqString item, int width);
    // Pads the row to the column and appends the item, however long the row already is.
    static void setItemLeft(kqString& line, kqString item, int column);
    // Pads the row to the column; false, with nothing done, when the row is already longer.
    static bool setOffsetLine(kqString& line, int column);
    // The length of the row being built: the text after the last line end.
    static int getLastLen(const kqString& text);
    // Boxed and no longer than the frame: pads and closes with "|"; then the line end.
    void setEndLine(kqString& line) const;

    // "hh:mm:ss" of the seconds, the hours unbounded; a negative time (a clock set back)
    // reads 00:00:00.
    static kqString getTimeStr(int seconds);
    // Cuts a text longer than the width at a blank so that the piece fits, cutting again at the
    // blank before while it does not: the text keeps the piece, rest everything after the cut
    // blank. False, with both unchanged, for a text that fits or has no blank to cut at.
    static bool getPieceItem(kqString& text, kqString& rest, int width);
};
