/*
 * Exercises a table stream that joins cells with commas, prints "-" for an empty cell, pads or
 * cuts a line to a requested cell count and holds at most 32 cells. Each line goes to every stream
 * inserted before the sentinel, and lineCount counts lines even when no stream is attached. Two
 * later phases build on the line path. The identical-lines check, between identicalLinesStart and
 * identicalLinesStop, notes the first pair of lines whose leading cells match. linePostpone holds
 * lines that linePostponeOut replays and counts later.
 */
#include "kqcstream.h"

#include "capture.h"
#include "console.h"
#include "temp_dir.h"
#include "write_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A table stream writing to standard output, so that its lines can be pinned.
class KqCStreamTest : public testing::Test {
protected:
    kqCStream table;

    // Inserting c_out before the sentinel makes standard output the table's only stream, so
    // captureStdout sees every line; a table with no stream writes nothing, as
    // AStreamWithoutFilesStillCountsItsLines shows.
    KqCStreamTest() { table.insert(table.sentinel, &c_out); }

    void addCells(const std::vector<std::string>& cells) {
        for (const std::string& cell : cells)
            table << cell.c_str();
    }
    // n = 0 prints the filled cells as they are; n > 0 pads with dashes or cuts, so {"a", "", "c"}
    // with n = 5 gives "a,-,c,-,-" and with n = 2 gives "a,-".
    std::string writeLine(const std::vector<std::string>& cells, int n = 0) {
        return captureStdout([&] {
            addCells(cells);
            table.lineOut(n);
        });
    }
};

// Gives "c0" up to "c<count-1>"; used to fill more cells than a line holds.
std::vector<std::string> numberedCells(int count) {
    std::vector<std::string> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back("c" + std::to_string(i));
    return cells;
}

// Commas only between cells, giving the expected text of a line that has no empty cell.
std::string joined(const std::vector<std::string>& cells) {
    std::string line;
    for (const std::string& cell : cells)
        line += (line.empty() ? "" : ",") + cell;
    return line;
}

// Commas and quotes inside a cell pass through unchanged. CR LF becomes two spaces and a lone CR
// one. Of 33 cells only the first 32 are printed.
TEST_F(KqCStreamTest, LineFormat) {
    const std::vector<std::string> full = numberedCells(32);
    const struct {
        std::vector<std::string> cells;
        int n;
        std::string line;
    } cases[] = {
        {{"a", "", "c"}, 0, "a,-,c\n"},
        {{"a", "", "c"}, 5, "a,-,c,-,-\n"},
        {{"a", "", "c"}, 2, "a,-\n"},
        {{}, 0, "\n"},
        {{}, 3, "-,-,-\n"},
        {{"x,y", "say \"hi\""}, 0, "x,y,say \"hi\"\n"},
        {{"two\r\nlines", "cr\ronly"}, 0, "two  lines,cr only\n"},
        {numberedCells(33), 0, joined(full) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(writeLine(c.cells, c.n), c.line);
        // lineOut leaves numColm at 0, so each case starts from an empty line.
        EXPECT_EQ(table.numColm, 0);
    }
}

// setColm stores a cell but does not raise the filled count, so lineOut(6) still prints six
// dashes. After two added cells, index 1 is replaced while index 4 lies beyond the count and is
// not printed with n = 0.
TEST_F(KqCStreamTest, CellsSetByIndexPrintOnlyBelowTheFilledCount) {
    table.setColm(5, "x");
    EXPECT_EQ(captureStdout([&] { table.lineOut(6); }), "-,-,-,-,-,-\n");
    addCells({"a", "b"});
    table.setColm(1, "B");
    table.setColm(4, "E");
    EXPECT_EQ(captureStdout([&] { table.lineOut(0); }), "a,B\n");
}

TEST_F(KqCStreamTest, CellIndicesOutsideTheLineAreIgnored) {
    const struct {
        int index;
        bool stored;
    } cases[] = {{-1, false}, {0, true}, {31, true}, {32, false}, {1000, false}};
    // Only 0 to 31 are stored; any other index leaves the cell alone, and getColm then returns
    // false without writing to out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        table.setColm(c.index, "v");
        kqString out("untouched");
        EXPECT_EQ(table.getColm(c.index, out), c.stored);
        EXPECT_STREQ(out.data, c.stored ? "v" : "untouched");
    }
}

// A "\n" text ends the line as lineOut(0) does and adds one to lineCount; a second one on an empty
// line writes a bare newline.
TEST_F(KqCStreamTest, NewLineTextEndsTheLineAndCountsIt) {
    const std::string shown = captureStdout([&] {
        table << "a"
              << "b"
              << "\n";
        table << "\n";
    });
    EXPECT_EQ(shown, "a,b\n\n");
    EXPECT_EQ(table.lineCount, 2);
    kqString cell;
    table.getColm(0, cell);
    EXPECT_STREQ(cell.data, "") << "the cells are emptied after each line";
}

// One line written once appears whole in both files added with addStream.
TEST(KqCStreamFiles, EveryLineReachesEveryFileAtOnce) {
    TempDir dir;
    kqCStream table;
    ASSERT_TRUE(table.addStream(dir.file("a.csv").c_str(), false));
    ASSERT_TRUE(table.addStream(dir.file("b.csv").c_str(), false));
    table << "1"
          << "2"
          << "\n";
    EXPECT_EQ(dir.read("a.csv"), "1,2\n");
    EXPECT_EQ(dir.read("b.csv"), "1,2\n");
}

// However long a row is, each file takes it in one write: no signal and no other writer
// appending to the file can come between its parts.
TEST(KqCStreamFiles, EachRowIsOneWrite) {
    const std::string wide(5000, 'w'); // three of them overflow the C library's file buffer
    const struct {
        const char* what;
        std::vector<std::string> cells;
        std::string row;
    } cases[] = {
        {"a short row", {"a", "", "c"}, "a,-,c\n"},
        {"a row longer than the file buffer",
         {wide, wide, wide},
         wide + "," + wide + "," + wide + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // take() is compared with a single row, so a row split over two writes would fail the
        // case.
        WriteRecords records;
        if (!records.isReady())
            GTEST_SKIP() << "this host has no packet sockets to tell one write from another";
        kqCStream table;
        table.insert(table.sentinel, &records.stream());
        for (const std::string& cell : c.cells)
            table << cell.c_str();
        table.lineOut(0);
        EXPECT_EQ(records.take(), std::vector<std::string>{c.row});
    }
}

// With no streams attached nothing is printed, yet the line is still counted.
TEST(KqCStreamFiles, AStreamWithoutFilesStillCountsItsLines) {
    kqCStream table;
    EXPECT_EQ(captureStdout([&] {
                  table << "x"
                        << "\n";
              }),
              "");
    EXPECT_EQ(table.lineCount, 1);
}

class KqCStreamIdentical : public KqCStreamTest {
protected:
    // At warning level the performance note is shown; TheNoteIsANoteOfTheConsole lowers the level
    // to hide it.
    ConsoleGuard console{OUT_WARN};

    void writeLines(const std::vector<std::vector<std::string>>& lines) {
        captureStdout([&] {
            for (const auto& cells : lines) {
                addCells(cells);
                table.lineOut(0);
            }
        });
    }
    std::string stop(bool& found) {
        return captureStdout([&] { found = table.identicalLinesStop(); });
    }
};

TEST_F(KqCStreamIdentical, NotesTheFirstPairWithItsLineNumbers) {
    writeLines({{"t"}, {"t"}, {"t"}, {"t"}});
    table.identicalLinesStart(2);
    writeLines({{"1", "2", "A"}, {"1", "3", "B"}, {"1", "2", "C"}});
    bool found = false;
    EXPECT_EQ(stop(found), " Performance table note:\n"
                           " Lines 5 & 7 have identical parameters\n");
    EXPECT_TRUE(found);
    EXPECT_EQ(table.identicalCount, 0);
    EXPECT_TRUE(table.history[0].isEmpty());
    EXPECT_EQ(g_ostrm.msgLevel, MSG_PERF);
}

// Three equal lines give one note naming the first pair only.
TEST_F(KqCStreamIdentical, ThreeEqualLinesGiveOneNote) {
    table.identicalLinesStart(1);
    writeLines({{"x", "1"}, {"x", "2"}, {"x", "3"}});
    bool found = false;
    EXPECT_EQ(stop(found), " Performance table note:\n"
                           " Lines 1 & 2 have identical parameters\n");
    EXPECT_TRUE(found);
}

TEST_F(KqCStreamIdentical, DifferentLinesGiveNoNote) {
    table.identicalLinesStart(2);
    writeLines({{"1", "2"}, {"1", "3"}, {"2", "2"}});
    bool found = true;
    EXPECT_EQ(stop(found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(table.identicalCount, 0);
}

// A count of zero stores no history, so stop finds nothing.
TEST_F(KqCStreamIdentical, CountZeroRecordsNothing) {
    table.identicalLinesStart(0);
    writeLines({{"1"}, {"1"}});
    EXPECT_TRUE(table.history[0].isEmpty());
    bool found = true;
    EXPECT_EQ(stop(found), "");
    EXPECT_FALSE(found);
}

// A stop with no lines keeps identicalCount at 2, so lines written afterwards are still checked.
TEST_F(KqCStreamIdentical, StopWithoutLinesLeavesTheCheckOn) {
    table.identicalLinesStart(2);
    bool found = true;
    EXPECT_EQ(stop(found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(table.identicalCount, 2);
    writeLines({{"1", "2"}, {"1", "2"}});
    EXPECT_NE(stop(found), "");
    EXPECT_TRUE(found);
}

// The 40 asked for is capped at 32, and a difference in the 32nd cell alone is enough to keep
// lines apart.
TEST_F(KqCStreamIdentical, CountIsCappedAtTheStoredCells) {
    table.identicalLinesStart(40);
    EXPECT_EQ(table.identicalCount, 32);
    std::vector<std::string> last = numberedCells(32);
    last[31] = "other";
    writeLines({numberedCells(32), last});
    bool found = true;
    EXPECT_EQ(stop(found), "") << "the 32nd cell is compared too";
    EXPECT_FALSE(found);
}

// The second start clears the history, so a line before it is never compared with one after it.
TEST_F(KqCStreamIdentical, StartForgetsEarlierLines) {
    table.identicalLinesStart(1);
    writeLines({{"same"}});
    table.identicalLinesStart(1);
    writeLines({{"same"}});
    bool found = true;
    stop(found);
    EXPECT_FALSE(found);
}

// At error level the note is hidden, yet stop still reports the pair.
TEST_F(KqCStreamIdentical, TheNoteIsANoteOfTheConsole) {
    g_ostrm.setOutLevel(OUT_ERR);
    table.identicalLinesStart(1);
    writeLines({{"a"}, {"a"}});
    bool found = false;
    EXPECT_EQ(stop(found), "");
    EXPECT_TRUE(found);
}

// Held lines come out after "now", in the order held, each at three cells: "a,b,c,d" is cut and
// "e" is padded. lineCount counts the replayed lines too, and replay empties the store.
TEST_F(KqCStreamTest, HeldLinesAreWrittenLaterAndCounted) {
    const std::string shown = captureStdout([&] {
        addCells({"a", "b", "c", "d"});
        table.linePostpone();
        addCells({"e"});
        table.linePostpone();
        addCells({"now"});
        table.lineOut(0);
        table.linePostponeOut(3);
    });
    EXPECT_EQ(shown, "now\na,b,c\ne,-,-\n");
    EXPECT_EQ(table.lineCount, 3);
    EXPECT_TRUE(table.postponed[0].isEmpty());
    EXPECT_EQ(captureStdout([&] { table.linePostponeOut(3); }), "") << "nothing held any more";
}

// A held line keeps its 32 cells; asking for 40 adds eight dashes.
TEST_F(KqCStreamTest, HeldLinesAskedForMoreCellsThanStoredPrintDashes) {
    const std::string shown = captureStdout([&] {
        addCells(numberedCells(32));
        table.linePostpone();
        table.linePostponeOut(40);
    });
    EXPECT_EQ(shown, joined(numberedCells(32)) + ",-,-,-,-,-,-,-,-\n");
}

TEST_F(KqCStreamIdentical, HeldLinesEnterTheCheckWhenReplayed) {
    table.identicalLinesStart(1);
    captureStdout([&] {
        addCells({"p"});
        table.linePostpone();
        addCells({"p"});
        table.linePostpone();
        table.linePostponeOut(1);
    });
    bool found = false;
    EXPECT_EQ(stop(found), " Performance table note:\n"
                           " Lines 1 & 2 have identical parameters\n");
    EXPECT_TRUE(found);
}

} // namespace
