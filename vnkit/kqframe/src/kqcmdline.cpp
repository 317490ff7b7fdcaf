#include "kqcmdline.h"

#include "kqstream.h"

#include <new>
#include <string>

namespace {

// Blank, tab, line ends and ';' separate words; double quotes group a word.
const char* const kWordSeparators = " \";\t\r\n";

// A word of two or more characters that begins with '-' or '/' is a key, never a value.
bool looksLikeKey(const kqString& word) {
    return word.length >= 2 && (word.data[0] == '-' || word.data[0] == '/');
}

bool isMarker(char c) {
    return c == '+' || c == '-' || c == '=';
}

// Line ends become blanks, so a key and its value may stand on separate lines. The text grows
// in a buffer that doubles: a kqString would be copied whole for every line.
std::string joinedLines(i_stream& file) {
    std::string text;
    kqString line;
    while (file.getline(line)) {
        text += line.data;
        text += ' ';
    }
    return text;
}

} // namespace

bool kqCommandKey::setArg(kqString word, kqString next) {
    if (!looksLikeKey(word))
        return false;
    key = word.data[1];
    kqString rest = word.substr(2);
    kqString marker;
    if (rest.length > 0 && isMarker(rest.data[0])) {
        marker = rest.substr(0, 1);
        rest = rest.substr(1);
    }
    arg = marker + (rest.length > 0 ? rest : next);
    return true;
}

bool kqCommandKey::getArg(char wanted, kqString& out) const {
    if (key != wanted)
        return false;
    out = arg;
    return true;
}

void kqCommandList::setArgs(int argc, const char* const* argv) {
    kqStringList words;
    for (int i = 0; i < argc; ++i)
        words.insert(words.sentinel, argv[i]);
    insertArgs(words, sentinel);
}

void kqCommandList::setArgs(const kqStringList& words) {
    insertArgs(words, sentinel);
}

void kqCommandList::setArgs(const char* text) {
    insertArgs(text, sentinel);
}

// The following word is consumed as the value whenever it does not look like a key, even when
// the current word has its argument already or is no key at all: then that word is lost.
void kqCommandList::insertArgs(const kqStringList& words, iterator where) {
    for (auto node = words.head; node != words.sentinel; node = node->next) {
        const kqString& word = node->value;
        kqString value;
        if (node->next != words.sentinel && !looksLikeKey(node->next->value)) {
            node = node->next;
            value = node->value;
        }
        insertArg(word, value, where);
    }
}

void kqCommandList::insertArgs(const char* text, iterator where) {
    kqStringList words;
    kqString(text).parse(words, kWordSeparators);
    insertArgs(words, where);
}

bool kqCommandList::insertArg(kqString word, kqString next, iterator where) {
    kqCommandKey key;
    if (!key.setArg(word, next))
        return false;
    insert(where, key);
    return true;
}

void kqCommandList::setArg(char key, kqString value) {
    kqString word("-");
    word << key;
    insertArg(word, value, sentinel);
}

bool kqCommandList::isKey(char key) const {
    for (const kqCommandKey& item : *this)
        if (item.key == key)
            return true;
    return false;
}

bool kqCommandList::getArg(char key, kqString& out) const {
    for (auto node = sentinel->prev; node != nullptr; node = node->prev)
        if (node->value.getArg(key, out))
            return true;
    return false;
}

// An allocation fails part of the way: the keys inserted so far go again, which takes no memory.
bool kqCommandList::insertAllArgs(const char* text, iterator where) {
    const iterator before = where->prev;
    try {
        insertArgs(text, where);
        return true;
    } catch (const std::bad_alloc&) {
        erase(before != nullptr ? before->next : head, where);
        return false;
    }
}

// A file read in part gives no keys: its last key or value may be cut. Keys too many to hold in
// memory are a failed read too.
bool kqCommandList::insertFromFile(kqString name, iterator where) {
    i_stream file(name, kIosRead, true);
    if (!file.isOpen())
        return false;
    try {
        const std::string text = joinedLines(file);
        if (file.readFailed())
            return false;
        if (insertAllArgs(text.c_str(), where))
            return true;
    } catch (const std::bad_alloc&) {
        // Reported below, once the text is given back: the report takes memory of its own.
    }
    return file.failOutOfMemory();
}
