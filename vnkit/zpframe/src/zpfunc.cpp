/*
 * Splits a library function name into base, type text and descriptor, and every other answer is
 * read again from those pieces on each call. Type tokens become zpType codes through kTypes.
 * Channel tokens cut from the descriptor give channel counts, planar layouts and alpha flags, and
 * single letters give the mode flags. getTypes, getChannels and getPlanes fill source and
 * destination answers and then pass them through the virtual update* hook, which here corrects a
 * few signal and image functions. The zpArg overloads pick one of those answers, and compare
 * orders names by base, then types, then descriptor.
 */
#include "zpfunc.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int npos = kqString::npos;

// A name holds at most three type tokens: first source, second source, destination.
constexpr int kMaxTypeTokens = 3;

struct TypeEntry {
    zpType code;
    const char* token;
    // The library's data-type enumeration lists each real type and then its complex form, so
    // 8sc and 16uc take the places that order leaves them.
    int zepValue;
};

constexpr TypeEntry kTypes[] = {
    {zp8u, "8u", 1},      {zp8s, "8s", 3},      {zp8sc, "8sc", 4},    {zp16u, "16u", 5},
    {zp16uc, "16uc", 6},  {zp16s, "16s", 7},    {zp16sc, "16sc", 8},  {zp32u, "32u", 9},
    {zp32s, "32s", 11},   {zp32sc, "32sc", 12}, {zp32f, "32f", 13},   {zp32fc, "32fc", 14},
    {zp64u, "64u", 15},   {zp64s, "64s", 17},   {zp64sc, "64sc", 18}, {zp64f, "64f", 19},
    {zp64fc, "64fc", 20},
};

// Bit-input functions take their bits packed in bytes.
constexpr const char* kBitToken = "1u";

// A complex form is looked for before its real form ("32sc" must not be taken for "32s").
constexpr zpType kBaseSearchOrder[] = {
    zp64fc, zp64sc, zp64u,  zp64s, zp64f, zp32fc, zp32sc, zp32u, zp32s,
    zp32f,  zp16sc, zp16uc, zp16u, zp16s, zp8sc,  zp8u,   zp8s,
};

struct ChannelEntry {
    const char* token;
    int zepValue;
};

// Matched by exact text in zepChannels, so a token must be cut exactly, "A" included. A token that
// firstChanStr rewrote as planar, such as "P3", maps to 6.
constexpr ChannelEntry kChannelLayouts[] = {
    {"C1", 1}, {"C2", 2}, {"C3", 3},  {"C4", 4},  {"P2", 5},
    {"P3", 6}, {"P4", 7}, {"AC1", 8}, {"AC4", 9}, {"AP4", 11},
};

bool isText(const kqString& text, const char* c) {
    return std::strcmp(text.data, c) == 0;
}

bool isAnyOf(const kqString& text, std::initializer_list<const char*> texts) {
    return std::any_of(texts.begin(), texts.end(), [&](const char* c) { return isText(text, c); });
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isChannelDigit(char c) {
    return c >= '1' && c <= '4';
}

// The length of the type token that starts the C text: digits, then u, s or f, then an
// optional c; 0 when there is none (digits that run to the end make no token either).
int lenOfType(const char* text) {
    int n = 0;
    while (isDigit(text[n]))
        ++n;
    if (n == 0 || text[n] == '\0' || std::strchr("usf", text[n]) == nullptr)
        return 0;
    return text[n + 1] == 'c' ? n + 2 : n + 1;
}

// The type token of text that starts at from.
kqString tokenAt(const kqString& text, int from) {
    // At the end of text the C text is empty, so the token is empty; parseFunction and
    // compareTypes use this as the sign that the tokens have run out.
    return text.substr(from, lenOfType(text.data + from));
}

// The earlier of the first a and the first b; npos when neither occurs.
int firstOf(const kqString& text, char a, char b) {
    const int i = text.find(a);
    const int j = text.find(b);
    if (i == npos || j == npos)
        return std::max(i, j);
    return std::min(i, j);
}

// Cuts the first channel token out of a descriptor, which keeps what follows it. A "P" left
// without a channel digit after the token marks the token's layout as planar.
kqString firstChanStr(kqString& descr) {
    // Only the first C or P counts. "C3P3R" yields "C3" and leaves "P3R" for the next call, and
    // "AC4R" yields "AC4". A descriptor whose first C or P has no digit 1 to 4 after it, such as
    // "CR", yields nothing and is emptied, so later calls find nothing either.
    const int k = firstOf(descr, 'C', 'P');
    if (k == npos || !isChannelDigit(descr.data[k + 1])) {
        descr = "";
        return kqString();
    }
    const int start = k > 0 && descr.data[k - 1] == 'A' ? k - 1 : k;
    kqString token = descr.substr(start, k + 2 - start);
    descr = descr.substr(k + 2);
    const int plane = descr.find('P');
    const int layout = token.find('C');
    // With "C3PR" the cut leaves "PR", whose P has no digit, so the token becomes "P3". A P that
    // carries its own digit, as in "C3P3R", is the next token instead and changes nothing here.
    if (plane != npos && !isChannelDigit(descr.data[plane + 1]) && layout != npos)
        token.data[layout] = 'P';
    return token;
}

// The letter of a channel token ("C" or "P"), after its optional "A".
char layoutLetter(const kqString& token) {
    return token.data[token.beginsWith("A") ? 1 : 0];
}

int channelCount(const kqString& token) {
    if (token.length == 0)
        return 0;
    // The digit follows the letter, one place further on after an "A": "AC4" counts 4, and "P3"
    // counts 3.
    return token.data[token.beginsWith("A") ? 2 : 1] - '0';
}

// Of a source and a destination answer, the one an argument selects.
template <typename T>
T forArg(zpArg arg, const T& src, const T& dst, const T& other) {
    // Any value that is not exactly one argument, such as argSrc | argDst, falls out of the switch
    // to other.
    switch (arg) {
    case argSrc:
    case argSrc2:
        return src;
    case argDst:
    case argDst2:
        return dst;
    }
    return other;
}

bool isComplex(zpType type) {
    return (type & zpComplexBit) != 0;
}

zpType realOf(zpType type) {
    return static_cast<zpType>(type & ~zpComplexBit);
}

zpType complexOf(zpType type) {
    return static_cast<zpType>(type | zpComplexBit);
}

// The signal functions whose results are not of the type their token names.
void correctSignalTypes(const kqString& name, const kqString& base, zpType& src, zpType& src2,
                        zpType& dst, zpType& dst2) {
    // Each rule tests the name on its own, and later rules see the changes of earlier ones. These
    // rules set dst2 together with dst, so both destinations agree: zepsMagnitude_32fc gets 32f
    // destinations.
    if (isAnyOf(base, {"Real", "Imag", "Magnitude", "Phase", "CplxToReal", "CartToPolar"}))
        dst2 = dst = realOf(dst);
    if (isText(base, "PolarToCart"))
        src2 = src = realOf(src);
    if (isText(base, "RealToCplx"))
        dst2 = dst = complexOf(dst);
    // With two tokens getTypes gives src2 the first source's type. zepsDotProd_32f32fc arrives as
    // 32f, 32f, 32fc, 32fc, and this rule puts the complex type on the second source.
    if (isText(base, "DotProd") && src == src2 && !isComplex(src) && isComplex(dst))
        src2 = dst;
    if (isText(base, "PowerSpectr"))
        dst2 = dst = realOf(dst);
    // Matched anywhere in the whole name: zepsMul_16u16s arrives with src2 set to 16u, from the
    // first token, and takes 16s here.
    if (name.found("Mul_16u16s"))
        src2 = dst;
    if (name.found("Goertz"))
        dst2 = dst = complexOf(dst);
}

// The image functions whose results or masks are not of the type their token names.
void correctImageTypes(const kqString& base, zpType& src2, zpType& dst, zpType& dst2) {
    // Sum and Mean results are 64f whatever the token says. Copy and Set take an 8u second source,
    // and comparisons write 8u.
    if (isAnyOf(base, {"Sum", "Mean"}))
        dst2 = dst = zp64f;
    if (isAnyOf(base, {"Copy", "Set"}))
        src2 = zp8u;
    if (base.found("Compare"))
        dst2 = dst = zp8u;
}

// An image comparison writes one channel of results whatever its sources hold.
bool isImageCompare(const zpFunc& name) {
    return isText(name.prefix(), "zepi") && name.baseName().found("Compare");
}

// One pass of compareTypes on the current token of each side.
int compareTokens(const kqString& a, const kqString& b) {
    // An empty token, where a type text has run out, sorts first, so "32f" comes before "32f32fc".
    if (a.length == 0)
        return b.length == 0 ? 0 : -1;
    if (b.length == 0)
        return 1;
    const zpType ta = zpFunc::stringToType(a);
    const zpType tb = zpFunc::stringToType(b);
    // Codes compare as numbers with the complex bit cleared, so unsigned widths come before signed
    // ones, and signed ones before floats. "16u" (16) sorts before "8s" (0x108), and "32f" before
    // "32fc".
    const int real = realOf(ta) - realOf(tb);
    return real != 0 ? real : (ta & zpComplexBit) - (tb & zpComplexBit);
}

} // namespace

void zpFunc::updateTypes(zpType& src, zpType& src2, zpType& dst, zpType& dst2) const {
    const kqString domain = prefix();
    if (isText(domain, "zeps"))
        correctSignalTypes(*this, baseName(), src, src2, dst, dst2);
    else if (isText(domain, "zepi"))
        correctImageTypes(baseName(), src2, dst, dst2);
}

void zpFunc::updateChannels(int& /*src*/, int& dst) const {
    if (isImageCompare(*this))
        dst = 1;
}

void zpFunc::updatePlanes(bool& /*src*/, bool& /*dst*/) const {}

void zpFunc::parseFunction(kqString& base, kqString& types, kqString& descr) const {
    base = "";
    types = "";
    descr = "";
    const int start = prefix().length;
    // An underscore separates the types only when a type token follows it. In
    // zepiFilter_Low_8u_C1R the first underscore stays inside the base "Filter_Low", and the types
    // are "8u".
    int open = find('_');
    while (open != npos && lenOfType(data + open + 1) == 0)
        open = find('_', open + 1);
    if (open == npos) {
        base = substr(start);
        return;
    }
    base = substr(start, open - start);
    // The type text runs to the next underscore, whatever it holds, and everything after it is the
    // descriptor: zepsAdd_32f_I gives "32f" and "I".
    const int close = find('_', open + 1);
    if (close == npos) {
        types = substr(open + 1);
        return;
    }
    types = substr(open + 1, close - open - 1);
    descr = substr(close + 1);
}

void zpFunc::parseFunction(kqString& base, kqString& t1, kqString& t2, kqString& t3,
                           kqString& descr) const {
    kqString types;
    parseFunction(base, types, descr);
    t1 = tokenAt(types, 0);
    // One token, or none when types is empty, fills all three. "16s32f" gives t1 16s and t2 and t3
    // 32f, while "8u16s32f" gives three different tokens.
    if (t1.length == types.length) {
        t2 = t1;
        t3 = t1;
        return;
    }
    t2 = tokenAt(types, t1.length);
    const int covered = t1.length + t2.length;
    t3 = covered == types.length ? t2 : tokenAt(types, covered);
}

kqString zpFunc::prefix() const {
    return beginsWith("zeps") || beginsWith("zepi") ? substr(0, 4) : kqString();
}

kqString zpFunc::baseName() const {
    kqString base, types, descr;
    parseFunction(base, types, descr);
    return base;
}

kqString zpFunc::typeName() const {
    kqString base, types, descr;
    parseFunction(base, types, descr);
    return types;
}

kqString zpFunc::descrName() const {
    kqString base, types, descr;
    parseFunction(base, types, descr);
    return descr;
}

zpType zpFunc::stringToType(const kqString& token) {
    // Checked before the table because "1u" has no entry there, so typeToString of the result
    // gives "8u", not "1u".
    if (isText(token, kBitToken))
        return zp8u;
    for (const TypeEntry& entry : kTypes)
        if (isText(token, entry.token))
            return entry.code;
    return zpUndef;
}

kqString zpFunc::typeToString(zpType type) {
    for (const TypeEntry& entry : kTypes)
        if (entry.code == type)
            return entry.token;
    return "undef";
}

zpType zpFunc::typeFromBase() const {
    const kqString base = baseName();
    for (const zpType type : kBaseSearchOrder)
        if (base.found(typeToString(type)))
            return type;
    return zpUndef;
}

zpType zpFunc::type(int i) const {
    kqString base, t1, t2, t3, descr;
    parseFunction(base, t1, t2, t3, descr);
    switch (i) {
    case 0: {
        const zpType fromBase = typeFromBase();
        return fromBase != zpUndef ? fromBase : stringToType(t1);
    }
    case 1:
        return stringToType(t1);
    case 2:
        return stringToType(t2);
    case 3:
        return stringToType(t3);
    }
    return zpUndef;
}

void zpFunc::getTypes(zpType& src, zpType& src2, zpType& dst, zpType& dst2) const {
    kqString base, t1, t2, t3, descr;
    parseFunction(base, t1, t2, t3, descr);
    src = stringToType(t1);
    dst = stringToType(t3);
    // The texts are equal when the name had one or two tokens, so the second source then shares
    // the first source's type. Only a third token that differs from the second gives src2 a type
    // of its own.
    src2 = t2 == t3 ? src : stringToType(t2);
    dst2 = dst;
    // The correction runs last and sees all four values, so it can rely on the defaults set above,
    // such as src2 equal to src.
    updateTypes(src, src2, dst, dst2);
}

zpType zpFunc::type(zpArg arg) const {
    zpType src, src2, dst, dst2;
    getTypes(src, src2, dst, dst2);
    switch (arg) {
    case argSrc:
        return src;
    case argSrc2:
        return src2;
    case argDst:
        return dst;
    case argDst2:
        return dst2;
    }
    return zpUndef;
}

void zpFunc::getChannelsName(kqString& src, kqString& dst) const {
    kqString descr = descrName();
    // Both cuts work on one copy of the descriptor. The first cut consumes its token, so the
    // second finds the next one.
    src = firstChanStr(descr);
    dst = firstChanStr(descr);
    if (dst.length == 0)
        dst = src;
}

kqString zpFunc::channelsName(int i) const {
    kqString src, dst;
    getChannelsName(src, dst);
    switch (i) {
    case 1:
        return src;
    case 2:
        return dst;
    }
    return kqString();
}

kqString zpFunc::channelsName(zpArg arg) const {
    kqString src, dst;
    getChannelsName(src, dst);
    return forArg(arg, src, dst, kqString());
}

int zpFunc::channels(int i) const {
    if (i != 1 && i != 2)
        return 1;
    return channelCount(channelsName(i));
}

void zpFunc::getChannels(int& src, int& dst) const {
    src = channels(1);
    dst = channels(2);
    updateChannels(src, dst);
}

int zpFunc::channels(zpArg arg) const {
    int src, dst;
    getChannels(src, dst);
    return forArg(arg, src, dst, 1);
}

bool zpFunc::plane(int i) const {
    const kqString token = channelsName(i);
    return token.length > 0 && layoutLetter(token) == 'P';
}

void zpFunc::getPlanes(bool& src, bool& dst) const {
    const kqString descr = descrName();
    // Reads the whole descriptor rather than the cut tokens. "P3C3R" gives a planar source and a
    // packed destination, "C3PR" gives the reverse, and a descriptor with a P but no C makes both
    // planar.
    const int together = descr.find('C');
    const int planar = descr.find('P');
    if (planar == npos) {
        src = dst = false;
    } else if (together == npos) {
        src = dst = true;
    } else {
        src = planar < together;
        dst = together < planar;
    }
    updatePlanes(src, dst);
}

bool zpFunc::plane(zpArg arg) const {
    bool src, dst;
    getPlanes(src, dst);
    return forArg(arg, src, dst, false);
}

bool zpFunc::alpha(int i) const {
    return channelsName(i).beginsWith("A");
}

void zpFunc::getAlpha(bool& src, bool& dst) const {
    src = alpha(1);
    dst = alpha(2);
}

bool zpFunc::alpha(zpArg arg) const {
    bool src, dst;
    getAlpha(src, dst);
    return forArg(arg, src, dst, false);
}

bool zpFunc::inplace() const {
    // These letters are searched anywhere in the descriptor, so "I" is found in "C1IR" and "R" in
    // "AC4R".
    return descrName().found("I");
}

bool zpFunc::mask() const {
    return descrName().found("M");
}

bool zpFunc::roi() const {
    return descrName().found("R");
}

bool zpFunc::scale() const {
    return descrName().found("Sfs");
}

bool zpFunc::coi() const {
    const kqString descr = descrName();
    // Scans every C: "C3CR" has a bare C at index 2 and gives true, and "AC4R" gives false. A C at
    // the very end, followed by the terminator, also gives true.
    for (int c = descr.find('C'); c != npos; c = descr.find('C', c + 1))
        if (!isChannelDigit(descr.data[c + 1]))
            return true;
    return false;
}

int zpFunc::zepType(zpType type) {
    for (const TypeEntry& entry : kTypes)
        if (entry.code == type)
            return entry.zepValue;
    return 0;
}

int zpFunc::zepChannels(int i) const {
    const kqString token = channelsName(i);
    for (const ChannelEntry& entry : kChannelLayouts)
        if (isText(token, entry.token))
            return entry.zepValue;
    return 0;
}

int zpFunc::compare(const zpFunc& other) const {
    kqString base, types, descr;
    parseFunction(base, types, descr);
    kqString otherBase, otherTypes, otherDescr;
    other.parseFunction(otherBase, otherTypes, otherDescr);
    // Prefix and base are joined before comparing, so all names with one base group together, and
    // types and descriptors only break ties within that group.
    const int names = (prefix() + base).compare(other.prefix() + otherBase);
    if (names != 0)
        return names;
    const int typeOrder = compareTypes(types, otherTypes);
    return typeOrder != 0 ? typeOrder : compareDescr(descr, otherDescr);
}

int zpFunc::compareTypes(const kqString& a, const kqString& b) {
    int fromA = 0;
    int fromB = 0;
    // Each side advances by the length of its own token, so tokens are compared position by
    // position.
    for (int pass = 0; pass < kMaxTypeTokens; ++pass) {
        const kqString tokenA = tokenAt(a, fromA);
        const kqString tokenB = tokenAt(b, fromB);
        const int order = compareTokens(tokenA, tokenB);
        if (order != 0)
            return order;
        fromA += tokenA.length;
        fromB += tokenB.length;
    }
    return 0;
}

int zpFunc::compareDescr(const kqString& a, const kqString& b) {
    const bool inplaceA = a.found("I");
    const bool inplaceB = b.found("I");
    // An "I" anywhere counts, so "C1R" sorts before "C1IR". The AC4 rules apply only when the
    // in-place marks agree.
    if (inplaceA != inplaceB)
        return inplaceA ? 1 : -1;
    if (a.beginsWith("AC4") && b.beginsWith("C"))
        return 1;
    if (a.beginsWith("C") && b.beginsWith("AC4"))
        return -1;
    return a.compare(b);
}
