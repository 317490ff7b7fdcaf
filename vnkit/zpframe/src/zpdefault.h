#pragma once
// The product layer's parameters: zpScaleIterator, the scale factor of the functions whose
// descriptor asks for scaling, and kqCacheIteratorSize, the cache-size iterator of a 2-D size.
// Also the 2-D size ZepiSize and the image type zpImage that owns such data.
#include "kqbase.h"
#include "kqcacheiter.h"
#include "kqiterator.h"
#include "zpfunc.h"

#include <initializer_list>

// A 2-D size in elements.
struct ZepiSize {
    int width;
    int height;
};

bool operator==(ZepiSize a, ZepiSize b);
// Below a bound when either dimension is below the bound's.
bool operator<(ZepiSize a, ZepiSize b);
// "WIDTHxHEIGHT", as in "64x32".
kqString& operator<<(kqString& s, ZepiSize size);
// Reads "WIDTHxHEIGHT" (decimal, blanks allowed around each number); sets the text's error
// flag and leaves target unchanged unless the whole text is such a size within the int range.
ZepiSize& operator<<(ZepiSize& target, kqString& text);

// An image: the owner object of 2-D test data; its data are the product tests' to define.
class zpImage : public kqObject {
public:
    ZepiSize size{0, 0};
};

// The scale factor: "ScaleFactor" with 0, 1, 2 and -1 for a function whose descriptor asks for
// scaling, else an unnamed parameter with the single value 0. Its CSV cell is always the last
// parameter column, wherever the cells before it ended.
class zpScaleIterator : public kqIterator<int> {
public:
    bool scaled = false;

    zpScaleIterator() = default;
    ~zpScaleIterator() override = default;

    int colmIndex() const override;
    // The descriptor carries "Sfs" or "Fix".
    virtual bool isScaled(zpFunc func);

    // Sets the parameter up afresh for the function; nothing of an earlier set-up stays.
    void init(kqString funcName);
    // The same; a scaled function then takes the values given in place of the standard ones.
    void init(kqString funcName, int a);
    void init(kqString funcName, int a, int b);
    void init(kqString funcName, int a, int b, int c);
    void init(kqString funcName, int a, int b, int c, int d);
    void init(kqString funcName, int a, int b, int c, int d, int e);
    void init(kqString funcName, int a, int b, int c, int d, int e, int f);

private:
    void initWithValues(const kqString& funcName, std::initializer_list<int> values);
};

// The cache-size iterator of a ZepiSize parameter: one doubling spreads over the dimensions,
// the width first.
class kqCacheIteratorSize : public kqCacheIterator {
public:
    using kqCacheIterator::kqCacheIterator;
    ~kqCacheIteratorSize() override = default;

    bool setNewValueToParm(int size, int target, bool step) override;
    // Scales s as size must scale to meet target: with step by doubling the smaller dimension
    // (size below target; the width on ties) or halving the larger one (the height on ties),
    // else by the power of two that puts size just below target, each doubling of the area
    // doubling one dimension. True when both new dimensions are above 0; a target of 0 or
    // less, a size of 0 or less without step, a dimension beyond the int range or one that
    // would not stay above 0 cannot be had: false, and s is unchanged.
    static bool updateValue(ZepiSize& s, int size, int target, bool step);
};
