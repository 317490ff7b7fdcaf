#pragma once
// Parameters that step through a sequence of values: kqIterator_NSC<T> and kqIterator<T> walk
// a value list ("32; 64; 128"), kqStepIterator<T> also takes a step definition
// ("first; last; op step" with op '+', '-' or '*', as in "32; 32768; *4").
#include "kqdefault.h"

#include <limits>

// The operation of a step definition, held as its character.
enum StepOprtn : char {
    kStepAdd = '+',
    kStepSubtract = '-',
    kStepMultiply = '*',
    kStepList = '?', // no stepping: the values of the value list
};

// Helpers of the iterator templates that need no type.
// Splits at ';', blanks, tabs and carriage returns: a text of exactly three words whose third
// begins with an operation character is a step definition, given back as its parts (the step
// without the operation character).
bool kqSplitStepDefinition(const kqString& text, kqString& first, kqString& last, StepOprtn& oprtn,
                           kqString& step);
// Whether the limits, the step and the operation make a sequence that ends.
bool kqStepLimitsAgree(long long first, long long last, long long step, StepOprtn oprtn);
// The value after value; false when the operation is unknown or the result leaves
// [min, max], which ends the sequence.
bool kqNextStepValue(long long value, long long step, StepOprtn oprtn, long long min, long long max,
                     long long& next);
// "first; last; op step".
kqString kqStepDefinitionText(const kqString& first, const kqString& last, StepOprtn oprtn,
                              const kqString& step);
// "for (name = first; name <= last; name op= step)", ">=" when descending.
kqString kqStepLoopText(const kqString& name, const kqString& first, const kqString& last,
                        StepOprtn oprtn, const kqString& step, bool descending);

// A parameter whose values are a list, without text conversion.
template <class T>
class kqIterator_NSC : public kqDefault_NSC<T>, public kqList<T> {
public:
    using Node = typename kqList<T>::Node;

    Node* current = nullptr; // the node of the current value; none before the first value

    kqIterator_NSC() = default;
    ~kqIterator_NSC() override = default;

    // Also empties the value list.
    void reset() override {
        kqDefault_NSC<T>::reset();
        current = nullptr;
        this->erase(this->head, this->sentinel);
    }

    // The values joined by "; ".
    kqString defaultString() const override {
        kqStringList texts;
        for (const T& value : static_cast<const kqList<T>&>(*this))
            texts.insert(texts.sentinel, this->valueToString(value));
        return kqJoinTexts(texts, "; ");
    }

    bool nextValue() override { return nextListValue(); }

    // A value list: items split at ';', each trimmed and converted. The new values replace the
    // list only when every item converted; the next sequence starts from the first of them.
    void translate(kqString text) override {
        kqList<T> values;
        readValueList(text, values);
        kqList<T>::swap(values);
        current = nullptr;
    }

    virtual void add(T value) { this->insert(this->sentinel, value); }

protected:
    bool nextListValue() {
        const bool started = this->iterStarted && current != nullptr && current != this->sentinel;
        current = started ? current->next : this->head;
        const bool found = current != this->sentinel;
        this->m_value = found ? current->value : T{};
        this->iterStarted = found;
        return found;
    }

    void readValueList(const kqString& text, kqList<T>& values) const {
        kqStringList items;
        if (text.parse(items, ";") == 0)
            throw kqException("Empty iterator definition");
        for (kqString item : items) {
            item.trim();
            const T value = this->stringToValue(item);
            if (item.error)
                throw kqException(kqInvalidValueText(this->m_name, item));
            this->checkBound(value, item);
            values.insert(values.sentinel, value);
        }
    }
};

// A value-list parameter written and read as decimal texts.
template <class T>
class kqIterator : public kqIterator_NSC<T> {
public:
    kqString valueToString(T value) const override { return kqDecimalText(value); }
    T stringToValue(kqString& text) const override { return kqDecimalValue<T>(text); }
};

// A parameter given either as a value list or as a step definition. A sequence ends at the
// first value beyond the last one, or where the next value would leave the range of T.
template <class T>
class kqStepIterator : public kqIterator<T> {
public:
    T m_first{};
    T m_last{};
    T m_step{};
    StepOprtn m_oprtn = kStepList;
    bool m_descending = false;

    kqString defaultString() const override {
        if (m_oprtn == kStepList)
            return kqIterator<T>::defaultString();
        return kqStepDefinitionText(this->valueToString(m_first), this->valueToString(m_last),
                                    m_oprtn, this->valueToString(m_step));
    }

    kqString description() const override {
        if (m_oprtn == kStepList)
            return kqIterator<T>::description();
        return kqStepLoopText(this->m_name, this->valueToString(m_first),
                              this->valueToString(m_last), m_oprtn, this->valueToString(m_step),
                              m_descending);
    }

    kqString prompt() const override {
        if (m_oprtn == kStepList)
            return this->m_name;
        return kqString("for ") + this->m_name;
    }

    bool nextValue() override {
        if (m_oprtn == kStepList)
            return this->nextListValue();
        if (!this->iterStarted) {
            this->m_value = m_first;
        } else {
            long long next = 0;
            if (!kqNextStepValue(this->m_value, m_step, m_oprtn, std::numeric_limits<T>::min(),
                                 std::numeric_limits<T>::max(), next)) {
                this->iterStarted = false;
                return false;
            }
            this->m_value = static_cast<T>(next);
        }
        this->iterStarted = m_descending ? this->m_value >= m_last : this->m_value <= m_last;
        return this->iterStarted;
    }

    // A step definition keeps the value list as it was; a value list makes the operation '?'.
    void translate(kqString text) override {
        kqString firstText;
        kqString lastText;
        kqString stepText;
        StepOprtn oprtn = kStepList;
        if (!kqSplitStepDefinition(text, firstText, lastText, oprtn, stepText)) {
            kqIterator<T>::translate(text);
            m_oprtn = kStepList;
            return;
        }
        const T first = convertWord(firstText, "Invalid first value = ");
        const T last = convertWord(lastText, "Invalid last value = ");
        T step = convertWord(stepText, "Invalid step = ");
        this->checkBound(first, text);
        this->checkBound(last, text);
        bool descending = false;
        validate(first, last, step, oprtn, descending);
        m_first = first;
        m_last = last;
        m_step = step;
        m_oprtn = oprtn;
        m_descending = descending;
    }

    // Sets the descending flag and throws "Conflict between iterator limits and operation"
    // when the limits, the step and the operation do not make a sequence that ends.
    static void validate(T first, T last, T& step, StepOprtn& oprtn, bool& descending) {
        descending = last < first;
        if (!kqStepLimitsAgree(first, last, step, oprtn))
            throw kqException(kqString("Conflict between iterator limits and operation"));
    }

private:
    T convertWord(kqString word, const char* message) const {
        const T value = this->stringToValue(word);
        if (word.error)
            throw kqException(kqString(message) + word);
        return value;
    }
};
