#pragma once
// The operations of the option table's keys: the echo text of a key for its argument, and what
// the key does to the session and the run's settings.
#include "kqstring.h"

class kqSession;

struct kqKeyOperations {
    kqString (*info)(kqString arg);                  // the echo text after "-<key><arg>: "
    void (*apply)(kqString arg, kqSession* session); // performs the key
};

// Both null for '@', which the parser consumes, and for a character that is no key.
kqKeyOperations kqOperationsOf(char key);
