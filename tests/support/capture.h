#pragma once
// Pins exact output text: run a statement, get back what it wrote to standard output.
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

inline std::string captureStdout(const std::function<void()>& statement) {
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    const int saved = dup(fileno(stdout));
    dup2(fileno(sink), fileno(stdout));
    statement();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    std::rewind(sink);
    for (int c = std::fgetc(sink); c != EOF; c = std::fgetc(sink))
        text += static_cast<char>(c);
    std::fclose(sink);
    return text;
}
