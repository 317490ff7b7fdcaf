#pragma once
// A long text built piece by piece. A kqString grows to the exact new size on every append and
// so copies the whole text each time; this buffer grows by doubling and makes the kqString once.
#include "kqstring.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

class kqTextBuffer {
public:
    kqTextBuffer& operator=(const char* text) {
        buffer = text;
        return *this;
    }
    kqTextBuffer& operator+=(const kqString& text) {
        buffer.append(text.data, static_cast<size_t>(text.length));
        return *this;
    }
    kqTextBuffer& operator+=(const char* text) {
        buffer += text;
        return *this;
    }
    template <class Text>
    kqTextBuffer& operator<<(const Text& text) {
        return *this += text;
    }

    kqString text() const {
        kqString whole;
        copyInto(whole);
        return whole;
    }
    // The text made whole in a text of the caller's, then the buffer's memory given back: a
    // kqString cannot be moved, and one copy less is one less of a long text's size.
    void moveInto(kqString& whole) {
        copyInto(whole);
        release();
    }
    // Gives the memory back: a shorter text assigned would keep the capacity.
    void release() { std::string().swap(buffer); }

private:
    std::string buffer;

    // A text longer than a kqString can hold fails as a kqString's own append does.
    void copyInto(kqString& whole) const {
        if (buffer.size() > static_cast<size_t>(INT_MAX))
            throw std::bad_alloc();
        whole.resize(static_cast<int>(buffer.size()), '\0');
        std::memcpy(whole.data, buffer.data(), buffer.size());
    }
};
