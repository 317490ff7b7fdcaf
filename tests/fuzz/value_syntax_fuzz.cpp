// Parameter value texts, as a user types them. Every text is accepted or rejected with a
// kqException; a rejected text leaves the definition in force; an accepted step definition
// reads back from its own default text and gives a sequence that moves towards its last value;
// no value below a lower bound is accepted; tabs and carriage returns read as blanks.
#include "fuzz_input.h"
#include "kqiterator.h"

namespace {

// Enough values to see a sequence that does not move, without walking 2^32 of them.
constexpr int kWalkLimit = 1000;
const char* const kPrevious = "32; 32768; *4";

bool accepts(kqParameter& parm, const kqString& text) {
    try {
        parm.translate(text);
    } catch (const kqException&) {
        return false;
    }
    return true;
}

void walk(kqStepIterator<int>& parm, bool bounded) {
    bool started = false;
    int previous = 0;
    int count = 0;
    for (bool more = parm.firstValue(); more && count < kWalkLimit; more = parm.nextValue()) {
        const int value = parm.value();
        require(!bounded || value >= 1);
        if (parm.m_oprtn != kStepList && started)
            require(parm.m_descending ? value < previous : value > previous);
        started = true;
        previous = value;
        ++count;
    }
}

// What the text reads as: the definition now in force, or nothing when it was rejected.
std::string readSteps(const kqString& text, bool bounded) {
    kqStepIterator<int> parm;
    parm.init(0, "Len", "");
    if (bounded)
        parm.setLowerBound(1);
    parm.translate(kPrevious);
    if (!accepts(parm, text)) {
        require(parm.defaultString() == kPrevious);
        return "";
    }
    const kqString definition = parm.defaultString();
    if (parm.m_oprtn != kStepList)
        require(accepts(parm, definition) && parm.defaultString() == definition);
    walk(parm, bounded);
    return definition.data;
}

std::string withBlanks(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r')
            c = ' ';
    return text;
}

void readChoice(const kqString& text) {
    kqMapDefault<int> method;
    method.init(2, "Method", "");
    method[0] = "Auto";
    method[1] = "Manual";
    method[2] = "Statistic";
    const bool accepted = accepts(method, text);
    require(accepted ? method.value() >= 0 && method.value() <= 2 : method.value() == 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = asText(data, size);
    const kqString text(bytes.c_str());
    require(readSteps(text, false) == readSteps(withBlanks(bytes).c_str(), false));
    readSteps(text, true);
    readChoice(text);
    return 0;
}
