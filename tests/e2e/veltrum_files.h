#pragma once
// The files a whole run writes, read as their form is checked: the column-title lines of the
// result and summary tables, the rows under them, and the signal file's form.
#include "signal_file.h"
#include "veltrum_runner.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

inline constexpr char kResultTitles[] = "function,Parm1,Parm2,Parm3,Parm4,Parm5,Parm6,Parm7,"
                                        "Parm8,Comment,Clocks,per,Time (usec),MFlops";
inline constexpr char kSummaryTitles[] = "Function,Class,Control87,Status87,ControlSSX,StatusSSX,"
                                         "Test,Time (sec.),SrcName,Result,ExeName";

// The lines of a CSV table after its column-title line, which must be the given one.
inline std::vector<std::vector<std::string>> rowsAfter(const std::string& table,
                                                       const std::string& titleLine) {
    std::vector<std::vector<std::string>> rows;
    bool titled = false;
    for (const std::string& line : linesOf(table)) {
        if (titled)
            rows.push_back(fieldsOf(line));
        titled = titled || line == titleLine;
    }
    EXPECT_TRUE(titled) << "no line " << titleLine << " in\n" << table;
    return rows;
}

struct SummaryFile {
    std::map<std::string, std::string> results; // function -> result tag
    std::map<std::string, std::string> counts;  // counter label without its padding -> value
};

// One 11-field row per test up to END_DATA, then the eleven counters.
inline SummaryFile readSummary(const std::string& text) {
    constexpr size_t kResultField = 9;
    SummaryFile summary;
    bool ended = false;
    for (const std::vector<std::string>& row : rowsAfter(text, kSummaryTitles)) {
        if (row[0] == "END_DATA") {
            ended = true;
        } else if (ended) {
            EXPECT_EQ(row.size(), 2u) << row[0];
            std::string label = row[0];
            label.erase(label.find_last_not_of(' ') + 1);
            summary.counts[label] = row.back();
        } else {
            EXPECT_EQ(row.size(), 11u) << row[0];
            summary.results[row[0]] = row.size() > kResultField ? row[kResultField] : "";
        }
    }
    EXPECT_EQ(summary.counts.size(), 11u) << text;
    return summary;
}
