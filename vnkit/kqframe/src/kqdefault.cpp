#include "kqdefault.h"

#include "kqctrl87.h"

#include <cctype>
#include <cstring>

namespace {

// The texts of the value being read. Not locals: a fault in the parameter's code jumps back to
// the reader's guard past every destructor of its frame. Reads do not nest.
struct ValueRequest {
    kqString defaultText;
    kqString promptText;
    kqString validText;
    kqString valueText;
};
ValueRequest request;

// " description". The parameter's text is made before any text of this frame, so that a fault
// in it leaves none undestroyed.
void writeDescription(const kqParameter& parm) {
    const kqString description = parm.description();
    g_ostrm << " " << description << "\n";
}

} // namespace

kqParameter::kqParameter()
    : iterStarted(false), settable(true), flags(0), deprecatedInForce(false) {}

void kqParameter::setNames(const kqString& name, const kqString& description) {
    m_name = name;
    m_prompt = description.length > 0 ? description : name;
    iterStarted = false;
    flags = 0;
    deprecatedInForce = false;
    settable = true;
}

void kqParameter::reset() {
    iterStarted = false;
}

kqString kqParameter::valueString() const {
    return kqString();
}

kqString kqParameter::defaultString() const {
    return valueString();
}

kqString kqParameter::validString() const {
    return kqString();
}

kqString kqParameter::description() const {
    return m_name + " = " + defaultString();
}

kqString kqParameter::prompt() const {
    const kqString valid = validString();
    if (valid.length == 0)
        return m_prompt;
    return m_prompt + " {" + valid + "}";
}

void kqParameter::resetIterator() {
    iterStarted = false;
}

bool kqParameter::firstValue() {
    resetIterator();
    return nextValue();
}

bool kqParameter::nextValue() {
    iterStarted = !iterStarted;
    return iterStarted;
}

bool kqParameter::isDeprecatedParm() const {
    return false;
}

bool kqParameter::isDeprecatedValue() const {
    return false;
}

bool kqParameter::setDeprecatedFlag(bool) {
    return false;
}

kqOStream& kqParameter::toOStream(kqOStream& stream) const {
    if (m_name.length > 0)
        stream << m_name + "=" + valueString() + " ";
    return stream;
}

int kqParameter::colmIndex() const {
    return -1;
}

kqCStream& kqParameter::toCStream(kqCStream& stream) const {
    kqString text = valueString();
    if (m_name.length == 0)
        text = "";
    else if (deprecatedInForce)
        text = replacement;
    else if (flags & kFlagCsvQuoted)
        text = kqString(" \"") + text + "\"";
    return cellToCStream(stream, text);
}

kqCStream& kqParameter::nameToCStream(kqCStream& stream) const {
    return cellToCStream(stream, m_name);
}

// A cell with a fixed column leaves the next-column position where it was.
kqCStream& kqParameter::cellToCStream(kqCStream& stream, const kqString& text) const {
    const int column = colmIndex();
    if (column < 0)
        stream.setNextColm(text);
    else
        stream.setColm(column, text);
    return stream;
}

kqIStream& kqParameter::fromIStream(kqIStream& in) {
    if (m_name.length == 0)
        return in;
    if (!settable) {
        writeDescription(*this);
        return in;
    }
    // While a value is asked on the console, errors, notes and performance lines are shown, so
    // that the user sees what the answer did. The level is put back by hand, not by a guard
    // object: a fault in the parameter's text jumps past every destructor, and the run's or the
    // probe's fault path puts the level back.
    const int shownLevel = g_ostrm.outLevel;
    if (in.input != nullptr)
        g_ostrm.setOutLevel(OUT_PERF);
    readValue(in);
    writeDescription(*this);
    if (in.source == kqIStream::kSourceConsole)
        c_out.flush(); // the user sees at once what the answer set
    g_ostrm.outLevel = shownLevel;
    return in;
}

// A fault while the value is obtained or translated comes back to the guard as an exception;
// the return point of the caller is in force again once this step ends. The user is not asked
// again after an error.
void kqParameter::readValue(kqIStream& in) {
    try {
        VN_SIGNAL_GUARD();
        request.defaultText = defaultString();
        request.promptText = prompt();
        request.validText = validString();
        request.valueText =
            in.getItemValue(m_name, request.defaultText, request.promptText, request.validText);
        translate(request.valueText);
    } catch (const kqException& e) {
        if (e.isSignal())
            kqRestoreCtrlDefaults();
        g_ostrm << kqString("-") + e.info() + "\n";
    }
}

void kqParameter::translate(kqString) {}

kqString kqInvalidValueText(const kqString& name, const kqString& text) {
    return kqString("Invalid value of ") + name + " = " + text;
}

bool kqIsBlankText(const kqString& text) {
    for (int i = 0; i < text.length; ++i)
        if (!std::isspace(static_cast<unsigned char>(text.data[i])))
            return false;
    return true;
}

kqString kqJoinTexts(const kqStringList& texts, const char* separator) {
    kqString joined;
    for (kqStringList::iterator node = texts.head; node != texts.sentinel; node = node->next) {
        if (node != texts.head)
            joined << separator;
        joined << node->value;
    }
    return joined;
}

int kqSelectName(const kqStringList& names, const kqString& text) {
    const kqString wanted = text.toLower();
    int index = 0;
    for (const kqString& name : names) {
        if (std::strncmp(name.toLower().data, wanted.data, wanted.length) == 0)
            return index;
        ++index;
    }
    return -1;
}
