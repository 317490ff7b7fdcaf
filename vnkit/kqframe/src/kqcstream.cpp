#include "kqcstream.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Line = std::array<kqString, kqCStream::kMaxColms>;

// A line break inside a cell would start a new row for every reader, so it is written as a
// blank; the cell's text is otherwise written as it is.
kqString cellText(const kqString& cell) {
    kqString text(cell);
    for (int i = 0; i < text.length; ++i)
        if (text.data[i] == '\r' || text.data[i] == '\n')
            text.data[i] = ' ';
    return text;
}

void clearAll(kqStringList lists[]) {
    for (int i = 0; i < kqCStream::kMaxColms; ++i)
        lists[i].erase(lists[i].head, lists[i].sentinel);
}

// The lines kept cell by cell in the per-cell lists, put back together.
std::vector<Line> linesOf(const kqStringList lists[]) {
    std::vector<Line> lines;
    for (const kqString& first : lists[0])
        lines.emplace_back()[0] = first;
    for (int i = 1; i < kqCStream::kMaxColms; ++i) {
        size_t row = 0;
        for (const kqString& cell : lists[i])
            lines[row++][i] = cell;
    }
    return lines;
}

void reportIdentical(int first, int second) {
    g_ostrm << MSG_NOTE << " Performance table note:\n"
            << " Lines " << first << " & " << second << " have identical parameters\n"
            << MSG_END_FLUSH;
}

} // namespace

kqCStream::kqCStream() : numColm(0), lineCount(0), identicalCount(0) {}

void kqCStream::setNextColm(kqString text) {
    if (numColm < kMaxColms)
        colm[numColm++] = text;
}

void kqCStream::setColm(int i, kqString text) {
    if (i >= 0 && i < kMaxColms)
        colm[i] = text;
}

bool kqCStream::getColm(int i, kqString& out) const {
    if (i < 0 || i >= kMaxColms)
        return false;
    out = colm[i];
    return true;
}

void kqCStream::tableOut(int n) {
    if (n == 0)
        n = numColm;
    kqString line;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            line << ',';
        const bool filled = i < numColm && colm[i].length > 0;
        line << (filled ? cellText(colm[i]) : kqString("-"));
    }
    line << '\n';
    writeWhole(line);
}

void kqCStream::lineOut(int n) {
    tableOut(n);
    ++lineCount;
    if (identicalCount > 0)
        appendCells(history);
    tableFlush();
}

void kqCStream::tableFlush() {
    for (kqString& cell : colm)
        cell = "";
    numColm = 0;
}

void kqCStream::linePostpone() {
    appendCells(postponed);
    tableFlush();
}

// However many cells are asked for, only the stored ones can be filled; the rest print "-".
void kqCStream::linePostponeOut(int n) {
    for (const Line& held : linesOf(postponed)) {
        std::copy(held.begin(), held.end(), colm);
        numColm = std::clamp(n, 0, static_cast<int>(kMaxColms));
        lineOut(n);
    }
    clearAll(postponed);
}

void kqCStream::identicalLinesStart(int n) {
    identicalCount = std::clamp(n, 0, static_cast<int>(kMaxColms));
    clearAll(history);
}

// Stopping before any line was recorded leaves the check on for the lines still to come.
bool kqCStream::identicalLinesStop() {
    if (identicalCount == 0 || history[0].isEmpty())
        return false;
    const bool found = identicalLinesCheck();
    identicalCount = 0;
    clearAll(history);
    return found;
}

// Reports only the first pair: the earliest line that has a later twin, with its first twin.
bool kqCStream::identicalLinesCheck() {
    const std::vector<Line> lines = linesOf(history);
    const int count = static_cast<int>(lines.size());
    const int firstNumber = lineCount - count + 1;
    for (int b = 0; b < count; ++b) {
        for (int m = b + 1; m < count; ++m) {
            if (identicalColms(lines[b].data(), lines[m].data(), identicalCount)) {
                reportIdentical(firstNumber + b, firstNumber + m);
                return true;
            }
        }
    }
    return false;
}

bool kqCStream::identicalColms(const kqString a[], const kqString b[], int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

void kqCStream::appendCells(kqStringList lists[]) {
    for (int i = 0; i < kMaxColms; ++i)
        lists[i].insert(lists[i].sentinel, colm[i]);
}

kqCStream& operator<<(kqCStream& stream, const kqString& text) {
    if (text == "\n")
        stream.lineOut(0);
    else
        stream.setNextColm(text);
    return stream;
}
