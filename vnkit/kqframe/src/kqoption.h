#pragma once
// kqOption, one entry of the session's option table: a key character, its help texts and the
// operations that echo and perform the key. The session owns its entries.
#include "kqstring.h"

class kqSession;

struct kqOption {
    char key;
    // Left out of the help screens that hide keys.
    bool hidden;
    // The one-line usage text, ending in a line end.
    kqString help;
    // The echo text of the key for an argument; null for '@'.
    kqString (*info)(kqString arg);
    // Performs the key; null for '@'.
    void (*apply)(kqString arg, kqSession* session);
    // The extended description, ending in a line end, or empty.
    kqString descr;
};
