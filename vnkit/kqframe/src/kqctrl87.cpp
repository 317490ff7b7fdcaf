/*
 * Puts the x87 control word and MXCSR into the measuring defaults, collects both registers over
 * timed runs, and names their bits as text. Every register access goes through the one function
 * pointer that kqSetFpuSsxCall can replace. vn87Base and vnSSXBase hold the shared defaults as
 * statics and reach the registers. kq87 and kqSSX keep the words ORed since the last init or
 * clear. The expected order is init before a parameter set, start and stop around each run, and
 * restoreDefaults after a caught fault.
 */
#include "kqctrl87.h"

#include "zepcore.h"

#include <cstddef>

namespace {

// An address constant: set before any unit's start-up builds a watcher.
kqFpuSsxCall fpuSsxCall = zepFpuSsx4VN;

// Reads fpuSsxCall at every call, so a replacement installed by kqSetFpuSsxCall sees every access
// made after it; operations that take no operands get 0 for value and mask.
unsigned int call(unsigned int op, unsigned int value = 0, unsigned int mask = 0) {
    return fpuSsxCall(op, value, mask);
}

// The x87 fields the defaults cover: exception masks (bits 5-0), precision (9-8), rounding
// (11-10).
constexpr unsigned int kX87DefaultFields = 0xF3F;
constexpr unsigned int kX87Exceptions = 0x3F;
constexpr unsigned int kX87Precision = 0x300;
constexpr unsigned int kX87Rounding = 0xC00;
constexpr unsigned int kX87Inexact = 0x20;
// Every MXCSR field but denormals-are-zero (bit 6), which the measured functions may rely on.
constexpr unsigned int kSsxDefaultFields = 0xFFBF;
constexpr unsigned int kSsxFlags = 0x3F;
constexpr unsigned int kSsxExceptions = 0x1F80;
constexpr unsigned int kSsxRounding = 0x6000;
constexpr unsigned int kSsxFlushZero = 0x8000;
constexpr unsigned int kSsxInexact = 0x1000;

constexpr const char* kNoSseText = "cpu has not SSX extension";
constexpr const char* kNoFlagText = "Ok";
constexpr char kBadFlagMark = '?';

struct BitName {
    unsigned int bits;
    const char* name;
};

constexpr BitName kX87RoundingNames[] = {
    {0xC00, "Zero "}, {0x800, "Up "}, {0x400, "Down "}, {0, "Near "}};
constexpr BitName kX87PrecisionNames[] = {{0, "24 "}, {0x200, "53 "}, {0x300, "64 "}};
constexpr BitName kX87MaskNames[] = {{0x1, "Invalid "},  {0x2, "Denormal "},   {0x4, "Zerodivide "},
                                     {0x8, "Overflow "}, {0x10, "Underflow "}, {0x20, "Inexact "}};
constexpr BitName kSsxRoundingNames[] = {
    {0x6000, "Zero "}, {0x4000, "Up "}, {0x2000, "Down "}, {0, "Near "}};
constexpr BitName kSsxMaskNames[] = {{0x80, "Invalid "},     {0x100, "Denormal "},
                                     {0x200, "Zerodivide "}, {0x400, "Overflow "},
                                     {0x800, "Underflow "},  {0x1000, "Inexact "}};
constexpr BitName kSsxFlushZeroNames[] = {{0x8000, "FlushToZero "}, {0, "NoFlushToZero "}};
// The flags of both registers; '?' marks those that make a status bad.
constexpr BitName kStatusFlagNames[] = {{0x1, "?Invalid "},    {0x2, "?Denormal "},
                                        {0x4, "?Zerodivide "}, {0x8, "?Overflow "},
                                        {0x10, "?Underflow "}, {0x20, "_Inexact "}};

// The name of the row that equals the field w & mask; a value without a row adds nothing.
template <std::size_t N>
void appendField(kqString& text, unsigned int w, unsigned int mask, const BitName (&rows)[N]) {
    for (const BitName& row : rows)
        if ((w & mask) == row.bits) {
            text << row.name;
            return;
        }
}

// The name of every row whose bit is set in w.
template <std::size_t N>
void appendFlags(kqString& text, unsigned int w, const BitName (&rows)[N]) {
    for (const BitName& row : rows)
        if ((w & row.bits) != 0)
            text << row.name;
}

kqString statusText(unsigned int w) {
    kqString text;
    appendFlags(text, w, kStatusFlagNames);
    // No flag set gives "Ok"; w = 0x21 gives "?Invalid _Inexact ".
    if (text.length == 0)
        text = kNoFlagText;
    return text;
}

// Badness is read from the text: only the rows marked '?' count, so inexact alone (w = 0x20,
// "_Inexact ") leaves the status good, and the no-SSE text is never bad.
bool hasBadFlag(const kqString& status) {
    return status.find(kBadFlagMark) != kqString::npos;
}

// The status of the query is not examined: a failed query leaves the mask 0, no SSE.
bool processorHasSse() {
    Zep64u mask = 0;
    zepGetCpuFeatures(&mask, nullptr);
    return (mask & zepCPUID_SSE) != 0;
}

} // namespace

kqFpuSsxCall kqSetFpuSsxCall(kqFpuSsxCall replacement) {
    const kqFpuSsxCall replaced = fpuSsxCall;
    // Returning the call in force lets a test put it back afterwards.
    fpuSsxCall = replacement != nullptr ? replacement : zepFpuSsx4VN;
    return replaced;
}

// With these defaults setDefault writes 0x200 | 0x3b | 0 = 0x23B under mask 0xF3F.
unsigned int vn87Base::Precision = 0x200;
unsigned int vn87Base::Exception = 0x3b;
unsigned int vn87Base::Rounding = 0;

vn87Base::vn87Base() {
    setDefault();
}

// Flags first: a control word that unmasks a flag already set would raise it at the next
// waiting x87 instruction.
void vn87Base::setDefault() {
    call(zepFpuClearFlags);
    call(zepFpuSetControl, Precision | Exception | Rounding, kX87DefaultFields);
}

void vn87Base::clear() {
    call(zepFpuClearFlags);
}

unsigned int vn87Base::getCW() {
    return call(zepFpuGetControl);
}

unsigned int vn87Base::getSW() {
    return call(zepFpuGetStatus);
}

void vn87Base::set(unsigned int value, unsigned int mask) {
    // Clears the flags first for the same reason as setDefault.
    call(zepFpuClearFlags);
    call(zepFpuSetControl, value, mask);
}

void vn87Base::enableExceptions() {
    call(zepFpuSetControl, 0, kX87Exceptions);
}

void vn87Base::disableExceptions() {
    call(zepFpuSetControl, kX87Exceptions, kX87Exceptions);
}

void vn87Base::disableInexactException() {
    // Example: status 0x04 gives 0x24 under mask 0x3F, so zero-divide and inexact are masked and
    // the other four masks are written as 0, which unmasks them.
    call(zepFpuSetControl, (getSW() & kX87Exceptions) | kX87Inexact, kX87Exceptions);
}

kqString vn87Base::strCW(unsigned int w) {
    kqString text;
    appendField(text, w, kX87Rounding, kX87RoundingNames);
    appendField(text, w, kX87Precision, kX87PrecisionNames);
    appendFlags(text, w, kX87MaskNames);
    return text;
}

kqString vn87Base::strSW(unsigned int w) {
    return statusText(w);
}

unsigned int vnSSXBase::Exception = 0x1f80;
unsigned int vnSSXBase::FlushZero = 0x8000;
unsigned int vnSSXBase::Rounding = 0;

vnSSXBase::vnSSXBase() : vnSSXBase(processorHasSse()) {}

vnSSXBase::vnSSXBase(bool hasSSE) : hasSSE(hasSSE) {
    setDefault();
}

void vnSSXBase::setDefault() {
    set(Exception | Rounding | FlushZero, kSsxDefaultFields);
}

void vnSSXBase::destroy() {
    if (hasSSE)
        call(zepSsxClearFlags);
}

// Writes 0 to the six flag bits only, leaving the masks, rounding and flush-to-zero as they are.
void vnSSXBase::clear() {
    set(0, kSsxFlags);
}

unsigned int vnSSXBase::get() {
    return hasSSE ? call(zepSsxGetControl) : 0;
}

void vnSSXBase::set(unsigned int value, unsigned int mask) {
    if (hasSSE)
        call(zepSsxSetControl, value, mask);
}

void vnSSXBase::enableExceptions() {
    set(0, kSsxExceptions);
}

void vnSSXBase::disableExceptions() {
    set(kSsxExceptions, kSsxExceptions);
}

void vnSSXBase::disableInexactException() {
    set((get() & kSsxExceptions) | kSsxInexact, kSsxExceptions);
}

kqString vnSSXBase::strCW(unsigned int w) const {
    if (!hasSSE)
        return kNoSseText;
    kqString text;
    appendField(text, w, kSsxRounding, kSsxRoundingNames);
    appendFlags(text, w, kSsxMaskNames);
    appendField(text, w, kSsxFlushZero, kSsxFlushZeroNames);
    return text;
}

kqString vnSSXBase::strExceptionState(unsigned int w) const {
    return hasSSE ? statusText(w) : kqString(kNoSseText);
}

kq87::kq87() {
    init();
}

// Delegating to the default constructor writes the defaults to the processor before the words are
// copied.
kq87::kq87(const kq87& other) : kq87() {
    cw = other.cw;
    sw = other.sw;
}

kq87& kq87::operator=(const kq87& other) {
    // The words are read before init zeroes cw and sw, so self-assignment keeps them.
    const unsigned int otherCW = other.cw;
    const unsigned int otherSW = other.sw;
    init();
    cw = otherCW;
    sw = otherSW;
    return *this;
}

void kq87::init() {
    cw = sw = 0;
    access.setDefault();
}

void kq87::clear() {
    cw = sw = 0;
    access.clear();
}

void kq87::restoreDefaults() {
    access.setDefault();
}

void kq87::start() {
    access.clear();
}

void kq87::stop() {
    // ORing keeps every flag raised in any run since the last init or clear.
    sw |= access.getSW();
    cw |= access.getCW();
}

bool kq87::badStatus() const {
    return hasBadFlag(strSW());
}

void kq87::setExceptionValue(unsigned int v) {
    // The static is shared, so the new masks reach every kq87's next init and every vn87Base
    // constructed afterwards.
    vn87Base::Exception = v;
}

kqSSX::kqSSX() {
    init();
}

kqSSX::kqSSX(bool hasSSE) : access(hasSSE) {
    init();
}

kqSSX::kqSSX(const kqSSX& other) : kqSSX(other.access.hasSSE) {
    value = other.value;
}

kqSSX& kqSSX::operator=(const kqSSX& other) {
    // hasSSE is taken before init, so the defaults reach MXCSR only when the source object had
    // SSE.
    const unsigned int otherValue = other.value;
    access.hasSSE = other.access.hasSSE;
    init();
    value = otherValue;
    return *this;
}

void kqSSX::init() {
    value = 0;
    // destroy clears the flags, then setDefault writes the defaults.
    access.destroy();
    access.setDefault();
}

void kqSSX::clear() {
    value = 0;
    access.destroy();
    access.clear();
}

void kqSSX::restoreDefaults() {
    access.setDefault();
}

void kqSSX::start() {
    access.destroy();
}

void kqSSX::stop() {
    // Without SSE get returns 0, so value stays 0.
    value |= access.get();
}

bool kqSSX::badStatus() const {
    return hasBadFlag(strExceptionState());
}

void kqSSX::setExceptionValue(unsigned int v) {
    vnSSXBase::Exception = v;
}

// These constructors write the registers during static initialization, through fpuSsxCall.
kq87 g_ctrl87;
kqSSX g_ssx;

// Only the registers are reset: the words already collected in cw, sw and value stay.
void kqRestoreCtrlDefaults() {
    g_ctrl87.restoreDefaults();
    g_ssx.restoreDefaults();
}
