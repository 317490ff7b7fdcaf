#pragma once
// Test parameters: named values a test steps through, set by the user from a -d value, the ini
// file, the console or the default, and echoed into the text report and the CSV tables.
// kqParameter is the base; kqDefault_NSC<T>, kqDefault<T> and kqMapDefault<T> hold one value.
// The iterating classes are in kqiterator.h.
#include "kqcstream.h"
#include "kqdata.h"
#include "kqexcept.h"
#include "kqstream.h"
#include "kqstring.h"

#include <optional>

class kqParameter {
public:
    static constexpr int kFlagCsvQuoted = 2; // the CSV cell is written in double quotes

    kqString m_name;   // the lookup key and the label; empty makes the parameter silent
    kqString m_prompt; // the description given, or the name
    bool iterStarted;  // a value sequence has been started and not yet run out
    bool settable;     // still to be read from the input stream
    int flags;
    bool deprecatedInForce; // the current value is a deprecated one
    kqString replacement;   // the deprecation text of the deprecated value in force

    // Virtual, so that a parameter may be deleted through any base.
    virtual ~kqParameter() = default;
    kqParameter(const kqParameter&) = delete;
    kqParameter& operator=(const kqParameter&) = delete;

    // Back to not started.
    virtual void reset();
    virtual kqString valueString() const;
    // The text offered as the default when the value is asked for.
    virtual kqString defaultString() const;
    // The choices a user may type, joined by '|'; empty when any text may do.
    virtual kqString validString() const;
    // name = default, as the report shows it.
    virtual kqString description() const;
    virtual kqString prompt() const;
    virtual void resetIterator();
    // Restarts the sequence and takes its first value; false when there is none.
    virtual bool firstValue();
    // Moves to the next value; false when the sequence has run out. The base toggles, so a
    // single value is given exactly once per sequence.
    virtual bool nextValue();
    virtual bool isDeprecatedParm() const;
    virtual bool isDeprecatedValue() const;
    virtual bool setDeprecatedFlag(bool on);
    // "name=value " (nothing for an unnamed parameter).
    virtual kqOStream& toOStream(kqOStream& stream) const;
    // The CSV column of the parameter's cells; below 0 means the next free one.
    virtual int colmIndex() const;
    virtual kqCStream& toCStream(kqCStream& stream) const;
    virtual kqCStream& nameToCStream(kqCStream& stream) const;
    // Reads the value once (a -d value, the ini file, the console or the default) and writes
    // " description"; a text that is not accepted is reported and the previous state stays.
    virtual kqIStream& fromIStream(kqIStream& in);
    // Turns a value text into the parameter's state; throws kqException when the text is not
    // accepted, and then changes nothing.
    virtual void translate(kqString text);

    kqString name() const { return m_name; }

protected:
    kqParameter();

    // The part of init that every parameter shares.
    void setNames(const kqString& name, const kqString& description);

private:
    void readValue(kqIStream& in);
    kqCStream& cellToCStream(kqCStream& stream, const kqString& text) const;
};

// Helpers of the parameter templates that need no type.
// "Invalid value of NAME = TEXT".
kqString kqInvalidValueText(const kqString& name, const kqString& text);
// Whether the text holds nothing but white space, so that a number read from it converts
// nothing.
bool kqIsBlankText(const kqString& text);
kqString kqJoinTexts(const kqStringList& texts, const char* separator);
// The index of the first name that begins with the text, both compared in lower case; -1
// when none does.
int kqSelectName(const kqStringList& names, const kqString& text);

template <class T>
kqString kqDecimalText(T value) {
    kqString text;
    text << value;
    return text;
}

// Decimal, or hexadecimal after "0x"; a text that converts nothing sets its error flag.
template <class T>
T kqDecimalValue(kqString& text) {
    T value{};
    value << text;
    if (kqIsBlankText(text))
        text.error = true;
    return value;
}

// A parameter of one value with no text conversion: every value reads as the empty text and
// every text as 0 (false).
template <class T>
class kqDefault_NSC : public kqParameter {
public:
    T m_value;
    kqList<T> deprecatedValues;
    kqList<kqString> deprecatedTexts; // parallel to deprecatedValues
    // Values below the bound are not accepted from text; none by default.
    std::optional<T> lowerBound;

    kqDefault_NSC(T value, kqString name, kqString description) { init(value, name, description); }

    void init(T value, kqString name, kqString description) {
        setNames(name, description);
        m_value = value;
    }
    void setLowerBound(T bound) { lowerBound = bound; }

    void reset() override {
        kqParameter::reset();
        m_value = T{};
    }
    kqString valueString() const override { return valueToString(value()); }
    bool isDeprecatedParm() const override { return !deprecatedValues.isEmpty(); }

    // Marks the current value deprecated when its text equals that of a deprecated value.
    bool setDeprecatedFlag(bool on) override {
        deprecatedInForce = false;
        if (!on)
            return false;
        const kqString current = valueString();
        typename kqList<kqString>::iterator text = deprecatedTexts.head;
        for (const T& deprecated : deprecatedValues) {
            if (valueToString(deprecated) == current) {
                deprecatedInForce = true;
                replacement = text->value;
                return true;
            }
            text = text->next;
        }
        return false;
    }

    void translate(kqString text) override {
        const T value = validItem(text);
        checkBound(value, text);
        m_value = value;
    }

    virtual T value() const { return m_value; }
    virtual kqString valueToString(T) const { return kqString(); }
    virtual T stringToValue(kqString&) const { return T{}; }
    // The value of a text; throws "Invalid value of NAME = TEXT" when it does not convert.
    virtual T validItem(kqString text) const {
        const T value = stringToValue(text);
        if (text.error)
            throw kqException(kqInvalidValueText(m_name, text));
        return value;
    }

protected:
    // An unnamed parameter with the value 0.
    kqDefault_NSC() : kqDefault_NSC(T{}, "", "") {}

    // Throws "Invalid value of NAME = SHOWN" for a value below the bound.
    void checkBound(T value, const kqString& shown) const {
        if (lowerBound && value < *lowerBound)
            throw kqException(kqInvalidValueText(m_name, shown));
    }
};

// A parameter of one value written and read as a decimal text.
template <class T>
class kqDefault : public kqDefault_NSC<T> {
public:
    kqDefault(T value, kqString name, kqString description)
        : kqDefault_NSC<T>(value, name, description) {}

    kqString valueToString(T value) const override { return kqDecimalText(value); }
    T stringToValue(kqString& text) const override { return kqDecimalValue<T>(text); }
};

// A parameter whose values are chosen by name: a text selects the first name it begins, case
// aside; an empty text selects the first name.
template <class T>
class kqMapDefault : public kqDefault_NSC<T> {
public:
    kqList<T> keys;
    kqStringList names; // name i belongs to key i

    kqMapDefault() = default;

    // The name of the key, for the caller to assign; a new key is added with an empty name.
    kqString& operator[](T key) {
        typename kqStringList::iterator name = names.head;
        for (typename kqList<T>::iterator node = keys.head; node != keys.sentinel;
             node = node->next, name = name->next)
            if (node->value == key)
                return name->value;
        keys.insert(keys.sentinel, key);
        return names.insert(names.sentinel, kqString())->value;
    }

    kqString validString() const override { return kqJoinTexts(names, "|"); }

    kqString valueToString(T value) const override {
        typename kqStringList::iterator name = names.head;
        for (const T& key : keys) {
            if (key == value)
                return name->value;
            name = name->next;
        }
        return kqString();
    }

    T stringToValue(kqString& text) const override {
        const int index = kqSelectName(names, text);
        text.error = index < 0;
        typename kqList<T>::iterator key = keys.head;
        for (int i = 0; i < index; ++i)
            key = key->next;
        return index < 0 ? T{} : key->value;
    }
};
