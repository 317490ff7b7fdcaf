#include "kqtextbuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text of the given bytes, NULs included, as a kqString can hold them.
kqString bytes(const std::string& text) {
    kqString out;
    out.resize(static_cast<int>(text.size()), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out.data[i] = text[i];
    return out;
}

// The buffer makes the very text that appending the same pieces to a kqString makes: bytes,
// length and buffer size.
TEST(KqTextBuffer, MakesWhatAppendingToATextMakes) {
    const struct {
        const char* what;
        std::vector<std::string> pieces;
    } cases[] = {
        {"nothing appended", {}},
        {"empty pieces", {"", ""}},
        {"pieces that end on a buffer size", {"0123456789", "abcde"}},
        {"pieces that pass a buffer size", {"0123456789", "abcdef", "x"}},
        {"a piece holding a NUL keeps it", {"ab", std::string("c\0d", 3), "e"}},
        {"many pieces", std::vector<std::string>(100, "line of text\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kqString appended;
        kqTextBuffer buffer;
        for (const std::string& piece : c.pieces) {
            appended << bytes(piece);
            buffer << bytes(piece);
        }
        const kqString made = buffer.text();
        EXPECT_EQ(std::string(made.data, made.length), std::string(appended.data, appended.length));
        EXPECT_EQ(made.capacity, appended.capacity);
        EXPECT_EQ(made.data[made.length], '\0');
    }
}

TEST(KqTextBuffer, AssignmentStartsTheTextAgain) {
    kqTextBuffer buffer;
    buffer << "old " << kqString("text");
    buffer = "new ";
    buffer += "text";
    EXPECT_STREQ(buffer.text().data, "new text");
}

} // namespace
