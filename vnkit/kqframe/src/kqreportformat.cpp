/*
 * Builds the console box line by line as text. firstLine and lastLine return the separator and
 * turn the frame on or off. getLine starts a row with "|" or a blank, places each item through
 * setItem, and closes it with setEndLine. Every placement measures only the row after the last
 * line end (getLastLen), so a text of several lines is padded by its last one. getTimeStr and
 * getPieceItem stand apart, formatting times and splitting long values.
 */
#include "kqreportformat.h"

#include <cstdio>

namespace {

constexpr int kSepDashes = 77; // with its two "+", as wide as a framed line: 79

// Blanks up to the row length given; a longer row is left as it is.
void padRowTo(kqString& line, int rowLength) {
    // Pads by the difference from the current row, e.g. a row of 5 padded to 13 gets 8 blanks.
    const int row = kqReportFormat::getLastLen(line);
    if (rowLength > row)
        line.resize(line.length + rowLength - row, ' ');
}

} // namespace

kqReportFormat::kqReportFormat(bool boxed, const std::array<int, kItems>& widths)
    : boxed(boxed), widths(widths) {}

kqString kqReportFormat::firstLine() {
    boxed = true;
    return sepLine();
}

kqString kqReportFormat::lastLine() {
    boxed = false;
    return sepLine();
}

kqString kqReportFormat::sepLine() {
    kqString line("+");
    line.resize(1 + kSepDashes, '-');
    return line + "+\n";
}

kqString kqReportFormat::getLine(kqString item1, kqString item2, kqString item3, kqString item4,
                                 kqString item5, kqString item6) const {
    const kqString items[kItems] = {item1, item2, item3, item4, item5, item6};
    kqString line;
    setStartLine(line);
    for (int i = 0; i < kItems; ++i)
        setItem(line, items[i], widths[i]);
    setEndLine(line);
    return line;
}

void kqReportFormat::setStartLine(kqString& line) const {
    line += boxed ? "|" : " ";
}

// An item never touches the one before it: a row already at or past the column gets a blank.
void kqReportFormat::setItem(kqString& line, kqString item, int width) {
    if (item.length == 0)
        return;
    if (width < 0) {
        // A right-aligned item ends just before column -width-1: with -79 and an 8-character item
        // the start is 79-1-8 = 70, so it fills columns 70 to 77 and the "|" at 78 follows. An
        // item longer than 78 gives a negative start and is dropped.
        width = -width - 1 - item.length;
        if (width < 0)
            return;
    }
    if (width > getLastLen(line))
        padRowTo(line, width);
    else
        line += " ";
    line += item;
}

void kqReportFormat::setItemLeft(kqString& line, kqString item, int column) {
    setOffsetLine(line, column);
    line += item;
}

bool kqReportFormat::setOffsetLine(kqString& line, int column) {
    if (getLastLen(line) > column)
        return false;
    padRowTo(line, column);
    return true;
}

int kqReportFormat::getLastLen(const kqString& text) {
    return text.length - (text.rfind("\n") + 1);
}

void kqReportFormat::setEndLine(kqString& line) const {
    // A row past column 78 gets no closing "|"; only the line end follows it.
    if (boxed && getLastLen(line) <= kCloseColumn) {
        padRowTo(line, kCloseColumn);
        line += "|";
    }
    line += "\n";
}

kqString kqReportFormat::getTimeStr(int seconds) {
    if (seconds < 0)
        seconds = 0;
    char text[32]; // the longest, 2147483647 seconds: "596523:14:07"
    // 3725 seconds gives "01:02:05".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60,
                  seconds % 60);
    return text;
}

bool kqReportFormat::getPieceItem(kqString& text, kqString& rest, int width) {
    if (text.length <= width)
        return false;
    int cut = text.rfind(" ");
    if (cut == kqString::npos)
        return false;
    // Steps back blank by blank while the cut lies past the width. For "ab cd ef" with width 4,
    // the last blank at 5 moves to the one at 2, giving "ab" and the rest "cd ef". With no earlier
    // blank, the cut stays past the width.
    while (cut > width) {
        const int before = text.substr(0, cut).rfind(" ");
        if (before == kqString::npos)
            break;
        cut = before;
    }
    rest = text.substr(cut + 1);
    text = text.substr(0, cut);
    return true;
}
