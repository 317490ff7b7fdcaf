#pragma once
// Command-line words, a single text or a response file turned into an ordered list of
// one-character keys with their arguments. What the keys mean is the option table's business.
#include "kqstring.h"

class kqCommandKey {
public:
    char key = ' ';
    kqString arg; // a leading '+', '-' or '=' after the key character stays at its front

    // Reads the key from a word that begins with '-' or '/'; next is the value offered by the
    // following word, used when the word holds no argument of its own. False: no key.
    bool setArg(kqString word, kqString next);
    bool getArg(char key, kqString& out) const;
};

// Keys in the order they were read; a key may occur any number of times.
class kqCommandList : public kqList<kqCommandKey> {
public:
    void setArgs(int argc, const char* const* argv);
    void setArgs(const kqStringList& words);
    void setArgs(const char* text);
    void insertArgs(const kqStringList& words, iterator where);
    void insertArgs(const char* text, iterator where);
    // Inserts the keys of a text read from a file: all of them, or none, and false, when they
    // cannot all be held in memory.
    bool insertAllArgs(const char* text, iterator where);
    bool insertArg(kqString word, kqString next, iterator where);
    void setArg(char key, kqString value);
    bool isKey(char key) const;
    // The argument of the key's last occurrence.
    bool getArg(char key, kqString& out) const;
    // Inserts the keys of a response file, resolved against the input directory; false, with
    // the failure reported and nothing inserted, when it cannot be opened or read, or its keys
    // cannot be held in memory.
    bool insertFromFile(kqString name, iterator where);
};
