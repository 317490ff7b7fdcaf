#pragma once
// Every line of a stream read as the readers of ini, response and .cfg files read them.
#include "capture.h"
#include "kqstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reads every line of the stream into lines and returns what the reading wrote to the console.
// Once the stream gives no line it gives none again, after a failed read too.
inline std::string readEveryLine(i_stream& in, std::vector<std::string>& lines) {
    return captureStdout([&] {
        kqString line;
        while (in.getline(line))
            lines.push_back(line.data);
        EXPECT_FALSE(in.getline(line)) << "no line after the end or a failure";
    });
}
