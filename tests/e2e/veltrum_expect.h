#pragma once
// What a run's report holds whatever the machine: the measured functions in their report order
// and the boxed-line rule of the console and text copies.
#include <cstdio>
#include <string>
#include <vector>

// The processor report first, then the nine CRCs sorted by function name.
inline const std::vector<std::string> kReportOrder = {
    "__kqTovakCpu",  "zepsCRC_8u",    "zepsCRC16_1u",  "zepsCRC16_8u",  "zepsCRC24a_1u",
    "zepsCRC24a_8u", "zepsCRC24b_1u", "zepsCRC24b_8u", "zepsCRC24c_1u", "zepsCRC24c_8u",
};

// The lengths every CRC is measured at by default.
inline const std::vector<std::string> kDefaultLengths = {"32",   "128",  "512",
                                                         "2048", "8192", "32768"};

// The line above and below every box, without its line end.
inline const std::string kBoxSeparator = "+" + std::string(77, '-') + "+";

// A boxed line is 79 characters with a closing '|'; one whose items run past the box (a long
// processor name) is longer and loses the '|'. Separator lines are exactly 79 characters.
inline std::string boxFault(const std::string& line) {
    if (line[0] == '+')
        return line == kBoxSeparator ? "" : "bad separator";
    if (line.size() < 79)
        return "shorter than the box";
    if (line.back() == '|' && line.size() != 79)
        return "closed past column 78";
    return "";
}

// The processor report's feature row up to its description: name, CPU and Enabled columns.
inline std::string featureRow(const char* name, bool cpu, bool enabled) {
    char row[64];
    std::snprintf(row, sizeof row, "%-30s%-5d%-9d", name, cpu ? 1 : 0, enabled ? 1 : 0);
    return row;
}
