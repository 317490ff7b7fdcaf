#pragma once
// kqCStream writes comma-separated tables: a line is built cell by cell and written to every
// file of the stream at once. Lines can be held back and written later, and the stream can
// warn when two lines of one test have identical parameter cells.
#include "kqstream.h"

#include <utility>

class kqCStream : public kqFileList {
public:
    static constexpr int kMaxColms = 32;

    kqString colm[kMaxColms];          // the cells of the line being built
    int numColm;                       // cells filled by setNextColm
    int lineCount;                     // lines written by lineOut since the stream was built
    int identicalCount;                // leading cells the identical-lines check compares; 0 = off
    kqStringList history[kMaxColms];   // per cell, the lines recorded while the check is on
    kqStringList postponed[kMaxColms]; // per cell, the lines held back

    kqCStream();

    void setNextColm(kqString text);
    void setColm(int i, kqString text);
    bool getColm(int i, kqString& out) const;
    // Writes n cells (0: the filled ones): a cell past the filled ones, or empty, prints "-".
    void tableOut(int n);
    void lineOut(int n);
    void tableFlush();
    void linePostpone();
    // Writes the held lines with n cells each; call it between lines, it reuses the cells.
    void linePostponeOut(int n);
    void identicalLinesStart(int n);
    bool identicalLinesStop();
    bool identicalLinesCheck();
    static bool identicalColms(const kqString a[], const kqString b[], int n);

private:
    void appendCells(kqStringList lists[]);
};

// "\n" ends the line; any other text is the next cell.
kqCStream& operator<<(kqCStream& stream, const kqString& text);

// Exchanges the file lists of two table streams and their line counts for the life of the
// guard, so that one stream's cell layout writes the other's lines. Only the lists are
// exchanged: each stream still closes only the files its own addStream opened.
class kqLentFiles {
public:
    kqLentFiles(kqCStream& a, kqCStream& b) : a(a), b(b) { exchange(); }
    ~kqLentFiles() { exchange(); }
    kqLentFiles(const kqLentFiles&) = delete;
    kqLentFiles& operator=(const kqLentFiles&) = delete;

private:
    void exchange() {
        static_cast<kqList<o_stream*>&>(a).swap(b);
        std::swap(a.lineCount, b.lineCount);
    }
    kqCStream& a;
    kqCStream& b;
};

extern kqCStream g_cstrm; // the result table
extern kqCStream g_qstrm; // the parameter-name table
extern kqCStream g_mstrm; // a third table, unused
