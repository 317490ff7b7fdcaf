/*
 * Type-free helpers of kqStepIterator<T>: its translate splits a step definition and checks that
 * it ends, its nextValue computes each next value within T's range, and the text functions write
 * the definition and the loop back out.
 */
#include "kqiterator.h"

namespace {

bool isStepOperation(char c) {
    return c == kStepAdd || c == kStepSubtract || c == kStepMultiply;
}

} // namespace

bool kqSplitStepDefinition(const kqString& text, kqString& first, kqString& last, StepOprtn& oprtn,
                           kqString& step) {
    kqString stepWord;
    // Tabs and carriage returns part words as blanks do: list items are trimmed of all three.
    if (text.parse(first, last, stepWord, "; \t\r") != 3 || !isStepOperation(stepWord.data[0]))
        return false;
    // The third word's first character is the operation and the rest is the step: "*4" gives '*'
    // and "4".
    oprtn = static_cast<StepOprtn>(stepWord.data[0]);
    step = stepWord.substr(1);
    return true;
}

// A step of 0 for '+' or '-' would give the first value without end.
bool kqStepLimitsAgree(long long first, long long last, long long step, StepOprtn oprtn) {
    switch (oprtn) {
    case kStepAdd:
        // With '+', a step of 8 needs last >= first, a step of -8 needs last < first, and a step
        // of 0 never agrees.
        return step > 0 ? last >= first : step < 0 && last < first;
    case kStepSubtract:
        return step > 0 ? last < first : step < 0 && last >= first;
    case kStepMultiply: {
        // Multiplying moves away from zero, so both limits share a sign and the step is at least
        // 2: "0; 64; *2" fails.
        const bool ascending = first > 0 && last > 0 && last >= first;
        const bool descending = first < 0 && last < 0 && last < first;
        return (ascending || descending) && step >= 2;
    }
    default:
        // Any other operation, '?' among them, is not checked here.
        return true;
    }
}

// Computed in 64 bits, where the operands of 32-bit values cannot overflow.
bool kqNextStepValue(long long value, long long step, StepOprtn oprtn, long long min, long long max,
                     long long& next) {
    switch (oprtn) {
    case kStepAdd:
        next = value + step;
        break;
    case kStepSubtract:
        next = value - step;
        break;
    case kStepMultiply:
        next = value * step;
        break;
    default:
        return false;
    }
    // min and max are T's limits from the caller, so a value that T cannot hold ends the sequence.
    return next >= min && next <= max;
}

kqString kqStepDefinitionText(const kqString& first, const kqString& last, StepOprtn oprtn,
                              const kqString& step) {
    kqString text;
    text << first << "; " << last << "; " << static_cast<char>(oprtn) << step;
    return text;
}

kqString kqStepLoopText(const kqString& name, const kqString& first, const kqString& last,
                        StepOprtn oprtn, const kqString& step, bool descending) {
    kqString text;
    text << "for (" << name << " = " << first << "; " << name << (descending ? " >= " : " <= ")
         << last << "; " << name << " " << static_cast<char>(oprtn) << "= " << step << ")";
    return text;
}
