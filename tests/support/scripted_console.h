#pragma once
// The console's answers read from a file while the guard lives; the console's own file is put
// back when it ends.
#include "kqstream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

class ScriptedConsole {
public:
    explicit ScriptedConsole(const std::string& answersPath) : saved(c_in.file) {
        c_in.file = std::fopen(answersPath.c_str(), "r");
        if (c_in.file == nullptr)
            std::abort();
    }
    ~ScriptedConsole() {
        std::fclose(c_in.file);
        c_in.file = saved;
    }
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

private:
    FILE* saved;
};
