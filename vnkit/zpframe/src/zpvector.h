#pragma once
// zpVector, the buffer of test data handed to a measured function: one block of elements of one
// type from the test allocator (aligned, shifted and recorded with the vector as its owner), its
// element count, a name made of its type and channel token, one typed view per element type, an
// optional reserved copy to put the block back from, and text for data dumps. Its fills
// (constants, bounds, ramps, the Jaehne chirp, random values) are defined in zpvectorfill.cpp.
#include "kqbase.h"
#include "zpelement.h"
#include "zpfunc.h"

#include <cstdint>

// The value a fill writes: by setVector for the whole vector, by setIndex for one element.
enum SetMode : int {
    modeDefault = 0, // 1.00001 for floating types, 2 for the others
    modeZero,
    modeOne,
    modeMax,    // the type's largest value
    modeMin,    // the type's smallest value
    modeConst,  // (a, b)
    modeRandom, // uniform between a and b; a == b asks for a default range
    modeRamp = 7,
};

// The float nearest to 0.4 * sqrt(FLT_MAX): the bound of 32f data, leaving room for sums.
constexpr float MAXABS_32F = 0x1.999998p62f;
// 0.4 * sqrt(DBL_MAX), the bound of 64f data: a constant, so that no static initialiser of
// another unit can read it before it is set.
constexpr double MAXABS_64F = 5.3631231719770384e153;

class zpVector : public kqObject {
public:
    unsigned char* data;         // the block, or null
    unsigned char* reservedData; // the reserved copy, from the C heap, or null
    int length;                  // elements of the block; 0 without one
    zpFunc name;                 // "_" + type text + "_" + channel token
    zpType type;
    // While a block exists the view of the vector's type equals data; all others are null.
    uint8_t* p8u;
    uint16_t* p16u;
    uint32_t* p32u;
    uint64_t* p64u;
    int8_t* p8s;
    int16_t* p16s;
    int32_t* p32s;
    int64_t* p64s;
    zpComplex<int8_t>* p8sc;
    zpComplex<int16_t>* p16sc;
    zpComplex<uint16_t>* p16uc;
    zpComplex<int32_t>* p32sc;
    zpComplex<int64_t>* p64sc;
    float* p32f;
    double* p64f;
    zpComplex<float>* p32fc;
    zpComplex<double>* p64fc;

    // The random fills' generator state; the test's run sets it before each test.
    static unsigned m_seed;

    zpVector();
    explicit zpVector(zpType t);
    zpVector(const zpFunc& f, int i);
    zpVector(const zpFunc& f, zpArg a);
    zpVector(const zpVector&) = delete;
    zpVector& operator=(const zpVector&) = delete;

    // Empties the vector, then takes type t and the name "_" + its text + "_".
    void init(zpType t);
    // init with type token i (argument a) of f, the channel token appended to the name.
    void init(const zpFunc& f, int i);
    void init(const zpFunc& f, zpArg a);

    int objectSize() const override;
    // "Vector " + type text + " len=" + length.
    kqString objectInfo() const override;
    // Copies the block to the C heap; false without a block or when the heap gives nothing.
    bool reserveCopy() override;
    // Copies the reserved copy back; false unless both exist.
    bool setReservedCopy() override;
    void deleteReservedCopy() override;
    ~zpVector() override;
    // Returns the block, drops the reserved copy; the vector is empty after.
    virtual void deleteVector();
    // The fills of the whole vector; each does nothing without a block.
    virtual void setConst();
    virtual void setConst(double re, double im);
    virtual void setConst_64s(long long re, long long im);
    virtual void setMinValue();
    virtual void setMaxValue();
    virtual void setJaehne();
    virtual void setJaehne(double magn);
    // A wrapping ramp from a reaching b at the last element; one element holds a.
    virtual void setSequence(double a, double b);
    virtual void setSequence(double start, double end, double step, bool wrap);
    // Floating types between -1 and 1, the others over their whole range.
    virtual void setRandom();
    virtual void setRandom(double lo, double hi);
    virtual void setRandom(double lo, double hi, unsigned seed);
    virtual kqString getString() const;
    // length x item(name) bytes.
    virtual int size() const;
    virtual void* getReservedData();
    virtual void setVector(SetMode mode, double a, double b);
    // One element; i is the caller's to keep within the block.
    virtual void setIndex(int i, SetMode mode, double a, double b);
    // The real part of element i; 0 for an unknown type.
    virtual double getIndex(int i) const;
    // Element i; re and im keep their values where the type has no such part.
    virtual void getIndex(int i, double& re, double& im) const;
    virtual void* getDataConst() const;

    // Replaces the block by a zeroed one of bytes bytes. A negative align asks the allocator
    // for the configured misalignment (in bytes or in elements); a null owner records this.
    bool allocateVector(int bytes, int align, void* owner);
    // A block of len elements filled with the default value; length is set on success.
    bool createVector(int len, int align, void* owner);
    bool createVector(int len, int align);
    // A misaligned block of len elements filled by the default value, then by mode.
    bool createVector(int len, SetMode mode, double a, double b);
    // The same; n is reserved for a second dimension and not used.
    bool createVectorExt(int len, int n, SetMode mode, double a, double b);

    // The element size of type token 1 of a name; 0 without one.
    static int item(const zpFunc& name);
    // data + i elements, or null without a block; i is not tested against length.
    unsigned char* getPointerAt(int i);
    const unsigned char* getPointerAt(int i) const;
    // The element at p by the vector's type: re always, im only for a complex type; an unknown
    // type writes neither.
    void getElement(const void* p, double& re, double& im) const;
    // The real part of the element at p; 0 for an unknown type.
    double getElement(const void* p) const;

    // The bounds of the fills; 0 and 1 for an unknown type.
    static double getMinValue(zpType t);
    static double getMaxValue(zpType t);
    double minValue() const { return getMinValue(type); }
    double maxValue() const { return getMaxValue(type); }
    // The smallest non-zero magnitude: 1 for integers, FLT_MIN or DBL_MIN for floats, else 0.
    static double getMinAbsValue(zpType t);

    // n elements of type t as text, no separators; empty for null p, n below 1 or unknown t.
    static kqString getDataString(zpType t, const void* p, int n);
    kqString getDataString(const void* p, int n) const;
    // " %02X" for each of n bytes.
    static kqString getByteString(const void* p, int n);

    // The buffer routines of the fills: count elements of the vector's type at p. A count
    // below 1, a null p or an unknown type writes nothing.
    void setDataConst(void* p, int count, double re, double im) const;
    void setDataConst_64s(void* p, int count, long long re, long long im) const;
    // From max(start, min) by step; past min(end, max) the ramp restarts (wrap not 0) or stays.
    void setDataSequence(void* p, int count, double start, double end, double step,
                         double wrap) const;
    void setVectorJaehne(void* p, int count, double magn) const;
    // Limits magn to half the type's range and picks the chirp's offset; false when magn < 0.
    bool updateJaehneMagn(double& magn, double& offset) const;
    // Uniform values between lo and hi clamped to the type's bounds; m_seed carries on.
    void setDataRandom(void* p, int count, double lo, double hi) const;

private:
    // The block of allocateVector, its size checked in 64 bits.
    bool allocateBytes(long long bytes, int align, void* owner);
    void setViews(unsigned char* block);
    // The type's largest or smallest value in the real part, and in the imaginary part too
    // when bothParts is set.
    void setDataBound(void* p, int count, bool largest, bool bothParts) const;
    double defaultValue() const;
};
