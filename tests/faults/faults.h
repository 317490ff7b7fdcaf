#pragma once
// Measured functions that misbehave the way a broken library function can, each returning the
// status 0 of a call that succeeded: a write through a null pointer (SIGSEGV), an integer
// division by zero (SIGFPE) and an x87 invalid operation left in the status word. Written in
// assembly so that neither the optimiser nor the sanitizers see the fault coming: the
// processor itself must raise it.

inline int writeThroughNull() {
    // The null page is never mapped, so the store faults on every x86 system.
    asm volatile("movl $1, (%0)" : : "r"(static_cast<int*>(nullptr)) : "memory");
    return 0;
}

inline int divideByZero() {
    int quotient = 1;
    const int divisor = 0;
    asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(divisor) : "edx", "cc");
    return 0;
}

inline int x87InvalidOperation() {
    // The square root of -1 with the invalid-operation exception masked, as it is by default:
    // no trap, only the flag, which the control-status watch must notice.
    asm volatile("fld1\n\tfchs\n\tfsqrt\n\tfstp %%st(0)" : : : "st");
    return 0;
}

// The x87 status word's invalid-operation flag.
constexpr unsigned short kX87Invalid = 0x1;

inline unsigned short x87Status() {
    unsigned short status = 0;
    asm volatile("fnstsw %0" : "=m"(status));
    return status;
}
