/*
 * Checks how the step and list iterators turn texts into value sequences or error messages, and
 * the state they keep across texts, bounds, sequences, resets and deletion. The helper `sequence`
 * drives an iterator the way a caller would: `firstValue` once, then `nextValue` until it reports
 * false, reading `value()` after each true result. `translateError` applies a text to an iterator,
 * and each test compares the message it gives with an empty string for acceptance. Most tests
 * build a fresh iterator and call `init(0, name, description)` first, so the name appears in the
 * messages and the description texts.
 */
#include "kqiterator.h"

#include "translate_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Far more than any sequence below, so a sequence that does not end shows as a long one.
constexpr int kSequenceCap = 64;

// The sequence is driven through `parm` and read through `values`; callers pass one object in both
// roles. The loop stops at the first false from `firstValue` or `nextValue`, so an empty iterator
// yields an empty vector.
std::vector<int> sequence(kqParameter& parm, const kqDefault_NSC<int>& values) {
    std::vector<int> seen;
    for (bool more = parm.firstValue(); more && seen.size() < kSequenceCap; more = parm.nextValue())
        seen.push_back(values.value());
    return seen;
}

// A step iterator is both the parameter that runs the sequence and the holder of its values.
std::vector<int> sequence(kqStepIterator<int>& parm) {
    return sequence(parm, parm);
}

// Exact messages that `translateError` must return for limits that contradict the operation and
// for texts with no items.
const char* const kConflict = "Conflict between iterator limits and operation";
const char* const kEmpty = "Empty iterator definition";

TEST(KqStepIteratorSyntax, ValueTextsGiveValuesOrErrors) {
    const struct {
        const char* text;
        std::vector<int> values;
        const char* error;
        // The default text is the iterator's normalised form of the accepted text: spaces, tabs
        // and carriage returns become "; " and hex values appear in decimal, as in "  0x10 ;0x40;
        // *2 " giving "16; 64; *2".
        const char* defaultText; // empty, as before, for a rejected text
    } cases[] = {
        // step definitions, each operation, both directions
        {"32; 32768; *4", {32, 128, 512, 2048, 8192, 32768}, "", "32; 32768; *4"},
        {"1; 10; +3", {1, 4, 7, 10}, "", "1; 10; +3"},
        {"10; 1; -3", {10, 7, 4, 1}, "", "10; 1; -3"},
        {"100; 1; +-25", {100, 75, 50, 25}, "", "100; 1; +-25"},
        {"1; 10; --3", {1, 4, 7, 10}, "", "1; 10; --3"},
        {"5; 5; *2", {5}, "", "5; 5; *2"},
        {"-1; -64; *2", {-1, -2, -4, -8, -16, -32, -64}, "", "-1; -64; *2"},
        {"  0x10 ;0x40;   *2 ", {16, 32, 64}, "", "16; 64; *2"},
        {"1 10 +3", {1, 4, 7, 10}, "", "1; 10; +3"},
        {"1;\t10;\t+3", {1, 4, 7, 10}, "", "1; 10; +3"},
        {"1\t10\r+3\r", {1, 4, 7, 10}, "", "1; 10; +3"},
        // limits that do not agree with the operation
        {"-5; -5; *2", {}, kConflict, ""},
        {"0; 64; *2", {}, kConflict, ""},
        {"-1; 64; *2", {}, kConflict, ""},
        {"64; 1; *2", {}, kConflict, ""},
        {"1; 64; *1", {}, kConflict, ""},
        {"1; 100; -5", {}, kConflict, ""},
        {"10; 1; +3", {}, kConflict, ""},
        {"5; 10; -3", {}, kConflict, ""},
        {"1; 10; +-3", {}, kConflict, ""},
        {"10; 1; --3", {}, kConflict, ""},
        {"-64; -1; *2", {}, kConflict, ""},
        {"1; -64; *2", {}, kConflict, ""},
        {"-1; -64; *1", {}, kConflict, ""},
        // a step of 0 would never end
        {"1; 10; +0", {}, kConflict, ""},
        {"10; 1; +0", {}, kConflict, ""},
        {"1; 10; -0", {}, kConflict, ""},
        {"10; 1; -0", {}, kConflict, ""},
        // sequences end where the next value would leave the int range
        {"1; 2147483647; *2",
         {1,        2,        4,        8,         16,        32,        64,        128,
          256,      512,      1024,     2048,      4096,      8192,      16384,     32768,
          65536,    131072,   262144,   524288,    1048576,   2097152,   4194304,   8388608,
          16777216, 33554432, 67108864, 134217728, 268435456, 536870912, 1073741824},
         "",
         "1; 2147483647; *2"},
        {"2147483600; 2147483647; +100", {2147483600}, "", "2147483600; 2147483647; +100"},
        {"-2147483600; -2147483648; -100", {-2147483600}, "", "-2147483600; -2147483648; -100"},
        {"-2147483648; 2147483647; +2147483647",
         {-2147483647 - 1, -1, 2147483646},
         "",
         "-2147483648; 2147483647; +2147483647"},
        // parts of a step definition that do not convert
        {"a; 10; +1", {}, "Invalid first value = a", ""},
        {"1; b; +1", {}, "Invalid last value = b", ""},
        {"1; 10; +x", {}, "Invalid step = x", ""},
        {"1; 10; +", {}, "Invalid step = ", ""},
        {"1; 10; *", {}, "Invalid step = ", ""},
        {"a; b; +x", {}, "Invalid first value = a", ""},
        // value lists
        {"32; 64", {32, 64}, "", "32; 64"},
        {"32;64;128", {32, 64, 128}, "", "32; 64; 128"},
        {"1; 2; 3; 4", {1, 2, 3, 4}, "", "1; 2; 3; 4"},
        {"1; 2; 3; +4", {1, 2, 3, 4}, "", "1; 2; 3; 4"},
        {";;7;;9;", {7, 9}, "", "7; 9"},
        {" 7 \t;\t9\r", {7, 9}, "", "7; 9"},
        {"0; -1", {0, -1}, "", "0; -1"},
        {"32 64 128", {32}, "", "32"},
        {"0x20", {32}, "", "32"},
        {"5; 5; 2", {5, 5, 2}, "", "5; 5; 2"},
        {"1; 10; x3", {}, "Invalid value of Len = x3", ""},
        {"1; ; 3", {}, "Invalid value of Len = ", ""},
        {"  ", {}, "Invalid value of Len = ", ""},
        {"2147483648", {}, "Invalid value of Len = 2147483648", ""},
        {"", {}, kEmpty, ""},
        {";", {}, kEmpty, ""},
        {";;", {}, kEmpty, ""},
    };
    // Each case gets a new iterator, so a rejected text has no earlier definition to fall back on
    // and yields no values and an empty default text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kqStepIterator<int> parm;
        parm.init(0, "Len", "");
        // Overflow cases trace as follows: "-2147483648; 2147483647; +2147483647" gives
        // -2147483648, then -1, then 2147483646; one more step would pass the int maximum, so the
        // sequence ends there.
        EXPECT_EQ(translateError(parm, c.text), c.error);
        EXPECT_EQ(sequence(parm), c.values);
        EXPECT_STREQ(parm.defaultString().data, c.defaultText);
    }
}

// Whatever a rejected text is rejected for, the definition in force before stays in force.
TEST(KqStepIteratorSyntax, ARejectedTextKeepsThePreviousState) {
    // One text for each kind of rejection seen in the table above: bad first, last or step value,
    // conflicting limits, a zero step, a bad list item, an empty definition and an out-of-range
    // number.
    const char* const rejected[] = {"",          "a; 10; +1", "1; b; +1",   "1; 10; +x",
                                    "0; 64; *2", "1; 10; x3", "1; ; 3",     "1; 10; +0",
                                    ";;",        "1; 10; +",  "2147483648", "1; 100; -5"};
    const struct {
        const char* previous;
        std::vector<int> values;
    } states[] = {
        {"32; 32768; *4", {32, 128, 512, 2048, 8192, 32768}},
        {"7; 9", {7, 9}},
    };
    for (const auto& state : states) {
        for (const char* text : rejected) {
            SCOPED_TRACE(std::string(state.previous) + " then " + text);
            kqStepIterator<int> parm;
            parm.init(0, "Len", "");
            // ASSERT ends the whole test if the earlier definition itself is rejected, because
            // every later check would then be meaningless.
            ASSERT_EQ(translateError(parm, state.previous), "");
            // The description is captured before the rejected text is applied and compared
            // afterwards, together with the values and the default text.
            const kqString description = parm.description();
            EXPECT_NE(translateError(parm, text), "");
            EXPECT_EQ(sequence(parm), state.values);
            EXPECT_STREQ(parm.defaultString().data, state.previous);
            EXPECT_STREQ(parm.description().data, description.data);
        }
    }
}

// A step definition leaves the value list alone, and a later value list brings it back.
TEST(KqStepIteratorSyntax, AStepDefinitionKeepsTheValueList) {
    kqStepIterator<int> parm;
    parm.init(0, "Len", "");
    ASSERT_EQ(translateError(parm, "7; 9"), "");
    // The step definition replaces what `sequence` produces, but the stored list 7, 9 remains.
    ASSERT_EQ(translateError(parm, "1; 4; +1"), "");
    EXPECT_EQ(sequence(parm), (std::vector<int>{1, 2, 3, 4}));
    std::vector<int> list;
    // A range-based for walks the stored list nodes rather than the step sequence, so it shows the
    // list the step definition kept.
    for (int value : parm)
        list.push_back(value);
    EXPECT_EQ(list, (std::vector<int>{7, 9}));
}

// The plain iterator reads every text as a value list.
TEST(KqIteratorSyntax, EveryTextIsAValueList) {
    // The plain iterator has no step form. "+3" is read as the number 3, while "*4" does not
    // convert and fails as a list item.
    const struct {
        const char* text;
        std::vector<int> values;
        const char* error;
    } cases[] = {
        {"1; 10; +3", {1, 10, 3}, ""},
        {"32; 32768; *4", {}, "Invalid value of Len = *4"},
        {"0x20; 7", {32, 7}, ""},
        {";", {}, kEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kqIterator<int> parm;
        parm.init(0, "Len", "");
        EXPECT_EQ(translateError(parm, c.text), c.error);
        EXPECT_EQ(sequence(parm, parm), c.values);
    }
}

// A lower bound rejects list items and step limits below it, naming the item or the whole
// step definition.
TEST(KqParameterBound, ValuesBelowTheBoundAreRejected) {
    // The bound is 1 for every case. "10; 2; -4" passes because every value it produces (10, 6, 2)
    // is at least 1, while "0; 64; *2" fails on its first limit and the message quotes the whole
    // definition.
    const struct {
        const char* text;
        std::vector<int> values;
        const char* error;
    } cases[] = {
        {"1; 64; *4", {1, 4, 16, 64}, ""},
        {"1", {1}, ""},
        {"0", {}, "Invalid value of VectorLength = 0"},
        {"32; 0; 64", {}, "Invalid value of VectorLength = 0"},
        {"32; -1", {}, "Invalid value of VectorLength = -1"},
        {"0; 64; *2", {}, "Invalid value of VectorLength = 0; 64; *2"},
        {"64; 0; -8", {}, "Invalid value of VectorLength = 64; 0; -8"},
        {"-4; -64; *2", {}, "Invalid value of VectorLength = -4; -64; *2"},
        {"10; 2; -4", {10, 6, 2}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kqStepIterator<int> parm;
        parm.init(0, "VectorLength", "");
        parm.setLowerBound(1);
        EXPECT_EQ(translateError(parm, c.text), c.error);
        EXPECT_EQ(sequence(parm), c.values);
    }
}

// The limits are written straight into the members and checked by `validate`, with no text
// involved. The expected direction for {8, 4, 0, add} is descending even though it is rejected, so
// `m_descending` is set before the conflict is thrown.
TEST(KqStepIteratorValidate, LimitsSetInCodeAreCheckedAndSetTheDirection) {
    const struct {
        int first, last, step;
        StepOprtn oprtn;
        bool accepted, descending;
    } cases[] = {
        {32, 32768, 4, kStepMultiply, true, false}, {4, 20, 1, kStepAdd, true, false},
        {20, 4, 1, kStepSubtract, true, true},      {-1, -8, 2, kStepMultiply, true, true},
        {0, 8, 2, kStepMultiply, false, false},     {8, 4, 0, kStepAdd, false, true},
        {5, 1, 3, kStepList, true, true},
    };
    for (const auto& c : cases) {
        // The operation is written into the trace as a character.
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.last) + " " +
                     static_cast<char>(c.oprtn) + std::to_string(c.step));
        kqStepIterator<int> parm;
        parm.init(0, "FFT_Order", "");
        parm.m_first = c.first;
        parm.m_last = c.last;
        parm.m_step = c.step;
        parm.m_oprtn = c.oprtn;
        bool accepted = true;
        try {
            // A rejection must arrive as a `kqException` carrying the conflict message. Any other
            // outcome counts as accepted.
            parm.validate(parm.m_first, parm.m_last, parm.m_step, parm.m_oprtn, parm.m_descending);
        } catch (const kqException& e) {
            EXPECT_STREQ(e.info(), kConflict);
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(parm.m_descending, c.descending);
    }
}

// A step definition is described as a C-style for loop, using "<=" when ascending and ">=" when
// descending; "+-25" keeps its add form as "+= -25". A value list is described as "Name = items".
// The prompt is "for Name" for a step and the bare name for a list, never the description passed
// to `init`.
TEST(KqStepIteratorText, DescriptionPromptAndDefault) {
    const struct {
        const char* name;
        const char* text;
        const char* description;
        const char* prompt;
        const char* defaultText;
    } cases[] = {
        {"VectorLength", "32; 32768; *4",
         "for (VectorLength = 32; VectorLength <= 32768; VectorLength *= 4)", "for VectorLength",
         "32; 32768; *4"},
        {"Len", "10; 1; -3", "for (Len = 10; Len >= 1; Len -= 3)", "for Len", "10; 1; -3"},
        {"Len", "100; 1; +-25", "for (Len = 100; Len >= 1; Len += -25)", "for Len", "100; 1; +-25"},
        {"Len", "32;64", "Len = 32; 64", "Len", "32; 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kqStepIterator<int> parm;
        parm.init(0, c.name, "the description is not the prompt");
        ASSERT_EQ(translateError(parm, c.text), "");
        EXPECT_STREQ(parm.description().data, c.description);
        EXPECT_STREQ(parm.prompt().data, c.prompt);
        EXPECT_STREQ(parm.defaultString().data, c.defaultText);
    }
}

TEST(KqIteratorText, ListIteratorsShowTheirValues) {
    // The first argument of `init` is the value before any sequence starts, so `valueString` gives
    // "5" until `firstValue` moves it to the first item.
    kqIterator<int> parm;
    parm.init(5, "Len", "Vector length");
    EXPECT_STREQ(parm.defaultString().data, "");
    parm.add(32);
    parm.add(-64);
    EXPECT_STREQ(parm.defaultString().data, "32; -64");
    EXPECT_STREQ(parm.description().data, "Len = 32; -64");
    EXPECT_STREQ(parm.prompt().data, "Vector length");
    EXPECT_STREQ(parm.valueString().data, "5");
    ASSERT_TRUE(parm.firstValue());
    EXPECT_STREQ(parm.valueString().data, "32");

    // The _NSC variant leaves each item out of its default text, so two items give only the
    // separator "; ". It also accepts items that do not convert, and all its items read as 0.
    kqIterator_NSC<int> silent;
    silent.add(1);
    silent.add(2);
    EXPECT_STREQ(silent.defaultString().data, "; ");
    EXPECT_EQ(translateError(silent, "x; y"), "");
    EXPECT_EQ(sequence(silent, silent), (std::vector<int>{0, 0}));
}

TEST(KqParameterSequence, SequencesStartAgainWithFirstValue) {
    // A single default value gives a one-value sequence that `firstValue` can start again any
    // number of times.
    kqDefault<int> single(7, "Single", "");
    EXPECT_TRUE(single.firstValue());
    EXPECT_FALSE(single.nextValue());
    EXPECT_TRUE(single.firstValue()) << "a new sequence gives the value again";
    EXPECT_EQ(single.value(), 7);

    // An empty list fails `firstValue`, is not marked as started and reads as 0.
    kqIterator<int> empty;
    EXPECT_FALSE(empty.firstValue());
    EXPECT_FALSE(empty.iterStarted);
    EXPECT_EQ(empty.value(), 0);

    kqIterator<int> list;
    list.add(3);
    list.add(4);
    EXPECT_EQ(sequence(list, list), (std::vector<int>{3, 4}));
    EXPECT_EQ(list.value(), 0) << "a list that ran out leaves 0";
    EXPECT_FALSE(list.iterStarted);
    EXPECT_EQ(sequence(list, list), (std::vector<int>{3, 4}));

    // After a step sequence ends, the value is the first one past the last limit: 32768 * 4 =
    // 131072. The next `firstValue` starts again from 32.
    kqStepIterator<int> step;
    ASSERT_EQ(translateError(step, "32; 32768; *4"), "");
    EXPECT_EQ(sequence(step).size(), 6u);
    EXPECT_EQ(step.value(), 131072) << "the value that ends the sequence";
    EXPECT_EQ(sequence(step).front(), 32);
}

// A new list while a sequence runs: the old nodes are gone, the next value comes from the new
// list.
TEST(KqParameterSequence, ANewListDuringASequenceStartsFromItsFirstValue) {
    // The sequence is at 2 when the text is replaced. `value()` stays 2 until the next call to
    // `nextValue`, which reads the first item of the new list.
    kqIterator<int> parm;
    parm.init(0, "Len", "");
    ASSERT_EQ(translateError(parm, "1; 2; 3"), "");
    ASSERT_TRUE(parm.firstValue());
    ASSERT_TRUE(parm.nextValue());
    ASSERT_EQ(translateError(parm, "7; 8"), "");
    EXPECT_EQ(parm.value(), 2) << "the value is not touched";
    ASSERT_TRUE(parm.nextValue());
    EXPECT_EQ(parm.value(), 7);
    EXPECT_EQ(sequence(parm, parm), (std::vector<int>{7, 8}));
}

// `reset` clears both the stored values and the running sequence, and the iterator accepts new
// items afterwards.
TEST(KqParameterSequence, ResetForgetsTheValuesAndTheSequence) {
    kqStepIterator<int> parm;
    parm.init(9, "Len", "");
    ASSERT_EQ(translateError(parm, "1; 2"), "");
    ASSERT_TRUE(parm.firstValue());
    parm.reset();
    EXPECT_FALSE(parm.iterStarted);
    EXPECT_EQ(parm.value(), 0);
    EXPECT_TRUE(parm.isEmpty());
    EXPECT_FALSE(parm.firstValue());
    parm.add(5);
    EXPECT_EQ(sequence(parm), (std::vector<int>{5}));
}

// Iterators are deleted through either base.
TEST(KqParameterOwnership, IteratorsAreDeletedThroughEitherBase) {
    // Nothing is checked beyond each delete completing. A step iterator is deleted through
    // `kqParameter` and a list iterator through `kqList<int>`, each holding one node.
    kqParameter* asParameter = new kqStepIterator<int>;
    static_cast<kqStepIterator<int>*>(asParameter)->add(1);
    delete asParameter;
    kqList<int>* asList = new kqIterator<int>;
    asList->insert(asList->sentinel, 1);
    delete asList;
}

} // namespace
