#pragma once
// The domain's parameters named as the session names them, once per program: the registration
// keeps every call's pointers.
#include "zpe.h"

inline void namedDomainParameters() {
    static const bool named = (regTestParameters(), true);
    (void)named;
}
