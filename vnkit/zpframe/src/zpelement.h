#pragma once
// One element of a typed vector: its size, the conversion of a value to each element type, and
// the reading and printing of an element. Elements are moved with memcpy, since a test may
// misalign a vector by any number of bytes.
#include "zpfunc.h"

#include <cstdint>

// A complex element: the real part first, then the imaginary part.
template <typename T>
struct zpComplex {
    T re;
    T im;
};

// The bytes of one element of the seventeen types (both parts of a complex one); 0 otherwise.
int zpElementSize(zpType type);
bool zpIsFloat(zpType type);

// Truncation toward zero that saturates at the bounds of the width; NaN gives 0.
int32_t zpToInt32(double value);
int64_t zpToInt64(double value);
uint64_t zpToUint64(double value);
// Below 2^31 through zpToInt32, so that -1 gives 4294967295; above, saturating at 2^32 - 1.
uint32_t zpToUint32(double value);

// Stores (re, im) converted to the element type at p; the imaginary part only for a complex
// type. 8- and 16-bit elements keep the low bits of the int32. An unknown type writes nothing.
void zpStoreElement(zpType type, void* p, double re, double im);
// The same from exact integers: integer types keep the low bits of their width, floating
// types take the integer rounded to their precision.
void zpStoreElement_64s(zpType type, void* p, long long re, long long im);
// Reads the element at p: re for every type, im only for a complex one. 64u reads unsigned.
// An unknown type writes neither and gives false.
bool zpLoadElement(zpType type, const void* p, double& re, double& im);

// The widest element text: " (", two 24-wide 64-bit fields, ",", ")" and the terminator.
constexpr int kElementTextSize = 64;
// The text of the element at p in its type's fixed-width format; empty for an unknown type.
void zpFormatElement(zpType type, const void* p, char (&text)[kElementTextSize]);
