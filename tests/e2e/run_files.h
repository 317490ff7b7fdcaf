#pragma once
// Readers of the files a whole run writes, checking their form as they read: the result table,
// the summary file and the signal file. Nothing in them is quoted, so a row is its fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline int fieldsOf(const std::string& row) {
    return static_cast<int>(std::count(row.begin(), row.end(), ',')) + 1;
}

// The rows under the result table's column-title line, each checked to fill the 14 columns.
inline std::vector<std::string> resultRows(const std::string& table) {
    const std::string titles =
        "function,Parm1,Parm2,Parm3,Parm4,Parm5,Parm6,Parm7,Parm8,Comment,Clocks,per,"
        "Time (usec),MFlops";
    const std::vector<std::string> lines = linesOf(table);
    const auto title = std::find(lines.begin(), lines.end(), titles);
    EXPECT_NE(title, lines.end()) << table;
    if (title == lines.end())
        return {};
    const std::vector<std::string> rows(title + 1, lines.end());
    for (const std::string& row : rows)
        EXPECT_EQ(fieldsOf(row), 14) << row;
    return rows;
}

struct SummaryFile {
    std::map<std::string, std::string> results; // function -> result tag
    std::map<std::string, std::string> counts;  // label without its padding -> value
};

// One 11-field row per test between the column-title line and END_DATA, then the 11 counts.
inline SummaryFile readSummary(const std::string& text) {
    const std::vector<std::string> lines = linesOf(text);
    const auto title = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Function,Class,", 0) == 0;
    });
    const auto end = std::find(title, lines.end(), "END_DATA");
    SummaryFile summary;
    EXPECT_NE(end, lines.end()) << text;
    if (end == lines.end())
        return summary;
    for (auto row = title + 1; row != end; ++row) {
        EXPECT_EQ(fieldsOf(*row), 11) << *row;
        const std::string function = row->substr(0, row->find(','));
        const size_t exe = row->rfind(',');
        const size_t tag = row->rfind(',', exe - 1);
        summary.results[function] = row->substr(tag + 1, exe - tag - 1);
    }
    EXPECT_EQ(lines.end() - end, 12) << text;
    for (auto line = end + 1; line != lines.end(); ++line) {
        const size_t comma = line->find(',');
        std::string label = line->substr(0, comma);
        label.erase(label.find_last_not_of(' ') + 1);
        summary.counts[label] = line->substr(comma + 1);
    }
    return summary;
}

// The elapsed time, the end time as ctime writes it, and an empty line.
inline bool isSignalFile(const std::string& text) {
    static const std::regex form("[0-9]{2}:[0-9]{2}:[0-9]{2}\n"
                                 "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                 "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n");
    return std::regex_match(text, form);
}
