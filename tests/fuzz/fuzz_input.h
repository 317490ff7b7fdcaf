#pragma once
// Helpers shared by the fuzz programs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The bytes as a C text: a NUL ends it, as it would end a line read from a file.
inline std::string asText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size).c_str();
}

// A file of this process's own, rewritten for each input; absolute, so no directory applies.
inline std::string scratchFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = "/tmp/veltrum-fuzz-" + std::to_string(getpid()) + "-" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

// A property the parser must keep; a broken one is reported by libFuzzer as a crash.
inline void require(bool holds) {
    if (!holds)
        std::abort();
}
