#pragma once
// zpFunc, a library function name held as text, and the answers read from it on every call:
// the grammar [prefix] base "_" type-text ["_" descriptor] splits it; the type tokens give the
// element type of each argument; the descriptor gives the channel layouts and the modes; and
// compare gives the order the harness sorts its tests in.
#include "kqstring.h"

// An element type: the width in bits ORed with the signed, floating-point and complex bits;
// 0 is undefined. Codes outside the named ones (a complex 8u, say) stay undefined too.
enum zpType : int {
    zpUndef = 0,
    zpSignedBit = 0x100,
    zpFloatBit = 0x200,
    zpComplexBit = 0x400,
    zp8u = 8,
    zp8s = 8 | zpSignedBit,
    zp8sc = 8 | zpSignedBit | zpComplexBit,
    zp16u = 16,
    zp16uc = 16 | zpComplexBit,
    zp16s = 16 | zpSignedBit,
    zp16sc = 16 | zpSignedBit | zpComplexBit,
    zp32u = 32,
    zp32s = 32 | zpSignedBit,
    zp32sc = 32 | zpSignedBit | zpComplexBit,
    zp32f = 32 | zpFloatBit,
    zp32fc = 32 | zpFloatBit | zpComplexBit,
    zp64u = 64,
    zp64s = 64 | zpSignedBit,
    zp64sc = 64 | zpSignedBit | zpComplexBit,
    zp64f = 64 | zpFloatBit,
    zp64fc = 64 | zpFloatBit | zpComplexBit,
};

// An argument of a function: its first and second source and destination.
enum zpArg : int { argSrc = 1, argSrc2 = 2, argDst = 4, argDst2 = 8 };

class zpFunc : public kqString {
public:
    zpFunc(const kqString& name) : kqString(name) {}
    zpFunc(const char* name) : kqString(name) {}
    ~zpFunc() override = default;

    // Corrections a derived name class may make to what the grammar yields; these correct the
    // few library functions whose arguments the type text does not spell out.
    virtual void updateTypes(zpType& src, zpType& src2, zpType& dst, zpType& dst2) const;
    virtual void updateChannels(int& src, int& dst) const;
    virtual void updatePlanes(bool& src, bool& dst) const;

    // The base, type text and descriptor; a name without a type token is all base.
    void parseFunction(kqString& base, kqString& types, kqString& descr) const;
    // The base, the first three type tokens and the descriptor: one token stands for all three,
    // two tokens for the sources and the destinations; a fourth is ignored.
    void parseFunction(kqString& base, kqString& t1, kqString& t2, kqString& t3,
                       kqString& descr) const;
    // "zeps" or "zepi", else empty.
    kqString prefix() const;
    kqString baseName() const;
    kqString typeName() const;
    kqString descrName() const;

    // The code of a type token; "1u" (bit input) is handled as 8u; any other text gives 0.
    static zpType stringToType(const kqString& token);
    // The token of a code, "undef" for 0 and the codes without a token.
    static kqString typeToString(zpType type);
    // The type named inside the base, complex forms found first; 0 when none.
    zpType typeFromBase() const;

    // i = 1, 2, 3: the code of type token i; i = 0: typeFromBase, or token 1 without one.
    zpType type(int i) const;
    // The four argument types from the tokens, then updateTypes.
    void getTypes(zpType& src, zpType& src2, zpType& dst, zpType& dst2) const;
    // One result of getTypes; 0 for a value that is not one argument.
    zpType type(zpArg arg) const;
    zpType srcType() const { return type(argSrc); }
    zpType src2Type() const { return type(argSrc2); }
    zpType dstType() const { return type(argDst); }
    zpType dst2Type() const { return type(argDst2); }

    // The first channel token of the descriptor for the sources, the next for the
    // destinations (the first again when there is no next); empty without one.
    void getChannelsName(kqString& src, kqString& dst) const;
    // i = 1 the source token, 2 the destination token, else empty.
    kqString channelsName(int i) const;
    // The source token for either source, the destination token for either destination.
    kqString channelsName(zpArg arg) const;
    kqString srcChannelsName() const { return channelsName(argSrc); }
    kqString dstChannelsName() const { return channelsName(argDst); }

    // The channel count of the source (1) or destination (2) token, 0 without one; else 1.
    int channels(int i) const;
    // Both channel counts, then updateChannels.
    void getChannels(int& src, int& dst) const;
    // From getChannels, grouped as channelsName(zpArg); 1 for another value.
    int channels(zpArg arg) const;
    int srcChannels() const { return channels(argSrc); }
    int dstChannels() const { return channels(argDst); }

    // Whether the source (1) or destination (2) token is planar; false for another i.
    bool plane(int i) const;
    // Planar flags from the order of the descriptor's first "C" and first "P", then
    // updatePlanes.
    void getPlanes(bool& src, bool& dst) const;
    bool plane(zpArg arg) const;
    bool srcPlane() const { return plane(argSrc); }
    bool dstPlane() const { return plane(argDst); }

    // Whether the source (1) or destination (2) token has an alpha channel.
    bool alpha(int i) const;
    void getAlpha(bool& src, bool& dst) const;
    bool alpha(zpArg arg) const;
    bool srcAlpha() const { return alpha(argSrc); }
    bool dstAlpha() const { return alpha(argDst); }

    // The mode marks of the descriptor: "I", "M", "R", "Sfs", and a "C" that names no layout.
    bool inplace() const;
    bool mask() const;
    bool roi() const;
    bool scale() const;
    bool coi() const;

    // The library's data-type value of a code, 0 for the codes without a token.
    static int zepType(zpType type);
    // The library's channel-layout value of the source (1) or destination (2) token, else 0.
    int zepChannels(int i) const;

    // The test order: prefix and base as text, then the type texts, then the descriptors.
    // Only the sign carries meaning.
    int compare(const zpFunc& other) const;
    // Token by token, at most three: no token first, then the codes without the complex bit
    // (tokens without a code first), then the real form before the complex one.
    static int compareTypes(const kqString& a, const kqString& b);
    // The in-place form after the others, "AC4" after "C" layouts, else as text. Not a strict
    // weak ordering ("AC4" > "C1" > "AP4" > "AC4"): sort with a merge sort, never std::sort.
    static int compareDescr(const kqString& a, const kqString& b);
};
