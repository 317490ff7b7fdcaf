#include "kqdata.h"

#include "kqpath.h"

// The first '=' separates, as in an ini line, so a value may itself hold '='.
void kqDataList::set(kqString text) {
    const int equals = text.find('=');
    if (equals == kqString::npos)
        set(text, "");
    else
        set(text.substr(0, equals), text.substr(equals + 1));
}

void kqDataList::set(kqString name, kqString value) {
    name.trim();
    value.trim();
    if (name.length == 0)
        return;
    const iterator old = find(name);
    if (old != sentinel)
        erase(old);
    index[kqNameKey(name)] = insert(sentinel, kqData{name, value});
}

kqDataList::iterator kqDataList::find(kqString name) const {
    const auto found = index.find(kqNameKey(name));
    return found != index.end() ? found->second : sentinel;
}

bool kqDataList::get(kqString name, kqString& value) const {
    const iterator node = find(name);
    if (node == sentinel)
        return false;
    value = node->value.value;
    return true;
}

kqIStream::kqIStream()
    : input(nullptr), ini(nullptr), section("Veltrum"), writeIni(false), source(kSourceNone) {}

kqIStream::~kqIStream() {
    deleteIStream();
    deleteIniFile();
}

kqString kqIStream::getItemValue(kqString name, kqString defaultValue, kqString prompt,
                                 kqString comment) {
    kqString result;
    if (prompt.length == 0)
        prompt = name;
    source = input != nullptr ? kSourceConsole : kSourceDefault;
    if (data.get(name, result)) {
        source = kSourceOverride; // an empty override counts as given
    } else {
        if (ini != nullptr)
            result = ini->read(section, name, "");
        if (result.length > 0)
            source = kSourceIni;
        else if (input != nullptr)
            result = getItemValue(*input, prompt, defaultValue);
        else
            result = defaultValue;
    }
    if (iniWrite())
        ini->write(section, name, result, comment);
    return result;
}

// The question goes to the console itself, shown whatever the message level; it is flushed
// because the answer is read before the line ends.
kqString kqIStream::getItemValue(i_stream& in, kqString prompt, kqString defaultValue) {
    c_out << kqString("\n ") + prompt + " [" + defaultValue + "] = ";
    c_out.flush();
    kqString answer;
    in.getline(answer);
    // An answer piped from a file with CR LF line ends: the CR belongs to the line end.
    if (answer.length > 0 && answer.data[answer.length - 1] == '\r')
        answer = answer.substr(0, answer.length - 1);
    if (answer.length > 0) {
        source = kSourceConsole;
        return answer;
    }
    source = kSourceDefault;
    return defaultValue;
}

void kqIStream::setIStream(i_stream* stream) {
    deleteIStream();
    input = stream;
}

void kqIStream::deleteIStream() {
    if (input != &c_in)
        delete input;
    input = nullptr;
}

bool kqIStream::setIniFile(kqString name, bool write) {
    deleteIniFile();
    ini = new kqIniFile;
    writeIni = write;
    return ini->open(kqSessionPaths::getInPath(name), write);
}

void kqIStream::deleteIniFile() {
    delete ini;
    ini = nullptr;
    writeIni = false;
}

void kqIStream::abandonIniFile() {
    if (ini != nullptr)
        ini->abandon();
    deleteIniFile();
}

kqString kqIStream::setIniSection(kqString name) {
    const kqString previous = section;
    section = name;
    return previous;
}

bool kqIStream::iniWrite() const {
    return ini != nullptr && writeIni;
}
