#pragma once
// The "e" domain's shared pieces: the library binding and version query that every unit of the
// domain registers, the domain's step parameters (named late, by regTestParameters, once the
// command line has been read) and the text forms of the signal region ZepsROI.
#include "kqiterator.h"
#include "kqstring.h"
#include "zepcore.h"
#include "zepe.h"

// Fills the ten library entry points; the tick-counter pair that reads with RDTSCP only when
// the processor says it has the instruction.
void zpSetZepEnvironment();
// The e-domain library's version record.
const ZepLibraryVersion* zpGetZepVersion_zepe();

// The library's feature query the binding asks about RDTSCP, or a replacement put in by a test;
// null puts the library's back. Returns the query in force before.
using zpFeatureQuery = ZepStatus (*)(Zep64u* mask, unsigned int regs[4]);
zpFeatureQuery zpSetFeatureQuery(zpFeatureQuery query);

extern kqStepIterator<int> g_vectorLength;
extern kqStepIterator<int> g_corrLength;
extern kqStepIterator<int> g_fftOrder;
extern kqStepIterator<int> g_firOrder;
extern kqStepIterator<int> g_iirOrder;
extern kqStepIterator<int> g_nearestLength;

// Registers the six parameters, then gives each its name and range; the session calls it after
// the command line has been read.
void regTestParameters();

// A signal region of the domain.
struct ZepsROI {
    int width;
    int height;
};

// Appends "(WIDTH, HEIGHT)".
kqString& operator<<(kqString& text, ZepsROI roi);
// Reads two ints separated by any of " {}(),;"; the text's error flag is set unless both are
// numbers above 0. A missing number reads as 0; a word that is not a number leaves its value as
// it was.
ZepsROI& operator<<(ZepsROI& roi, kqString& text);
