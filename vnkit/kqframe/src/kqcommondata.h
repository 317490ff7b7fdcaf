#pragma once
// The parameters of the vector-alignment dialogue that read a typed-in value their own way.
#include "kqdefault.h"

// A misalignment: a decimal value taken modulo the block alignment, keeping its sign.
class DefaultAlign : public kqDefault<int> {
public:
    using kqDefault<int>::kqDefault;
    int validItem(kqString text) const override;
};

// A shift between vectors: a decimal value rounded down to a multiple of the block alignment.
class DefaultShift : public kqDefault<int> {
public:
    using kqDefault<int>::kqDefault;
    int validItem(kqString text) const override;
};
