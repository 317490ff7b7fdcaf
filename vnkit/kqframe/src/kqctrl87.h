#pragma once
// The control-status watch: sets the x87 control word and MXCSR to the measuring defaults,
// collects the exception flags raised around each timed run and names them as text. The
// registers are reached only through the library's operation-coded call.
#include "kqstring.h"

// The operation-coded register call: zepFpuSsx4VN, or a replacement put in by a test.
using kqFpuSsxCall = unsigned int (*)(unsigned int op, unsigned int value, unsigned int mask);
// Routes every register access of the watch through call; null puts the library's call back.
// Returns the call in force before.
kqFpuSsxCall kqSetFpuSsxCall(kqFpuSsxCall call);

// Access to the x87 control and status words; the defaults are shared by every object.
class vn87Base {
public:
    static unsigned int Precision; // precision field, 0x200: 53 bits
    static unsigned int Exception; // exception masks, 0x3b: all but zero-divide masked
    static unsigned int Rounding;  // rounding field, 0: to nearest

    // Applies the defaults.
    vn87Base();

    // Clears the exception flags, then writes the three default fields.
    void setDefault();
    // Clears the exception flags.
    void clear();
    // The control word as the processor holds it.
    unsigned int getCW();
    // The status word as the processor holds it.
    unsigned int getSW();
    // Clears the exception flags, then writes value where mask has ones.
    void set(unsigned int value, unsigned int mask);
    // Unmasks all six exceptions.
    void enableExceptions();
    // Masks all six exceptions.
    void disableExceptions();
    // Masks the exceptions whose flags are set, and inexact.
    void disableInexactException();

    // The names of w's rounding, precision and exception-mask fields.
    static kqString strCW(unsigned int w);
    // The names of w's set exception flags, "Ok" when none is set.
    static kqString strSW(unsigned int w);
};

// Access to MXCSR; without SSE every operation does nothing and reads give 0.
class vnSSXBase {
public:
    static unsigned int Exception; // exception masks, 0x1f80: all masked
    static unsigned int FlushZero; // flush-to-zero bit, 0x8000: on
    static unsigned int Rounding;  // rounding field, 0: to nearest

    bool hasSSE;

    // Asks the library whether the processor has SSE, then applies the defaults.
    vnSSXBase();
    // As told, then applies the defaults.
    explicit vnSSXBase(bool hasSSE);

    // Writes the defaults to every field but denormals-are-zero; the flags are cleared.
    void setDefault();
    // Clears the exception flags: the start of an SSE span.
    void destroy();
    // Clears the exception flags by a masked write.
    void clear();
    // MXCSR as the processor holds it.
    unsigned int get();
    // Writes value where mask has ones.
    void set(unsigned int value, unsigned int mask);
    // Unmasks all six exceptions.
    void enableExceptions();
    // Masks all six exceptions.
    void disableExceptions();
    // Keeps the exception masks and masks inexact too.
    void disableInexactException();

    // The names of w's rounding, exception-mask and flush-to-zero fields.
    kqString strCW(unsigned int w) const;
    // The names of w's set exception flags, "Ok" when none is set.
    kqString strExceptionState(unsigned int w) const;
};

// The x87 watch: the control and status words of every timed run since the last init or clear,
// ORed together.
class kq87 {
public:
    unsigned int cw = 0;
    unsigned int sw = 0;

    kq87();
    // A copy applies the defaults, then takes the other's words.
    kq87(const kq87& other);
    kq87& operator=(const kq87& other);

    // Zeroes the words and applies the defaults: before each parameter set.
    void init();
    // Zeroes the words and clears the flags.
    void clear();
    // Applies the defaults again and keeps the words: after a caught fault, whose handler ran
    // with the processor's start-up control word and left it in force.
    void restoreDefaults();
    // Clears the flags: the start of a timed run.
    void start();
    // Adds the status and control words: the end of a timed run.
    void stop();
    unsigned int getCW() const { return cw; }
    unsigned int getSW() const { return sw; }
    kqString strCW() const { return vn87Base::strCW(cw); }
    kqString strSW() const { return vn87Base::strSW(sw); }
    // A flag other than inexact was raised.
    bool badStatus() const;
    // The exception masks that the next init applies.
    void setExceptionValue(unsigned int v);

private:
    vn87Base access;
};

// The SSE watch: MXCSR of every timed run since the last init or clear, ORed together.
class kqSSX {
public:
    unsigned int value = 0;

    // Asks the library whether the processor has SSE.
    kqSSX();
    // As told, for a processor with or without SSE.
    explicit kqSSX(bool hasSSE);
    // A copy applies the defaults, then takes the other's value.
    kqSSX(const kqSSX& other);
    kqSSX& operator=(const kqSSX& other);

    // Zeroes the value, clears the flags and applies the defaults: before each parameter set.
    void init();
    // Zeroes the value and clears the flags.
    void clear();
    // Applies the defaults again and keeps the value: after a caught fault, whose handler ran
    // with the processor's start-up MXCSR and left it in force.
    void restoreDefaults();
    // Clears the flags: the start of a timed run.
    void start();
    // Adds MXCSR: the end of a timed run.
    void stop();
    unsigned int get() const { return value; }
    kqString strCW() const { return access.strCW(value); }
    kqString strExceptionState() const { return access.strExceptionState(value); }
    // A flag other than inexact was raised; never without SSE.
    bool badStatus() const;
    // The exception masks that the next init applies.
    void setExceptionValue(unsigned int v);

private:
    vnSSXBase access;
};

extern kq87 g_ctrl87;
extern kqSSX g_ssx;

// Puts the measuring control words back on both watchers' registers, keeping what they
// collected: wherever a caught fault ends a step, since the kernel ran the handler with the
// processor's start-up words (64-bit x87 precision) and the jump out keeps them.
void kqRestoreCtrlDefaults();
