#pragma once
// The operations of the option table's keys: the echo text of a key for its argument, and what
// the key does to the session and the run's settings.
#include "kqstring.h"

class kqSession;

struct kqKeyOperations {
    kqString (*info)(kqString arg);                  // the echo text after "-<key><arg>: "
    void (*apply)(kqString arg, kqSession* session); // performs the key
};

// Each key's operations, named after the key ("hq" for '?'); the option table (kqoption.cpp)
// gives them their key and texts. '@' has none: the parser consumes it.
namespace kqKeyOps {
extern const kqKeyOperations B, A, d, i, I, P, o, O, L, J, r, R, q, Q, u, U, g, n, p, l, f, t, m, k,
    F, Y, H, W, T, N, S, C, s, e, v, h, c, j, hq;
} // namespace kqKeyOps
