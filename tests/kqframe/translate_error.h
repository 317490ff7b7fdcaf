#pragma once
// Gives a parameter a value text and reports how it went.
#include "kqdefault.h"

#include <string>

// The message of the exception translate threw, or "" when it accepted the text.
inline std::string translateError(kqParameter& parm, const char* text) {
    try {
        parm.translate(text);
    } catch (const kqException& e) {
        return e.info();
    }
    return "";
}
