#pragma once
// The form of the signal file a run writes at its end.
#include <regex>
#include <string>

// The elapsed time, the end time as ctime writes it, and an empty line.
inline bool isSignalFile(const std::string& text) {
    static const std::regex form(
        "\\d\\d:\\d\\d:\\d\\d\n\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n\n");
    return std::regex_match(text, form);
}
