#pragma once
// Every write made to a file, kept apart: the file is one end of a packet socket, where each
// write arrives as a record of its own, so a test sees where a text was cut between writes.
#include "kqstream.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class WriteRecords {
public:
    // False where the host has no packet sockets.
    bool isReady() const { return file != nullptr; }
    // The stream to give the writer under test; the records own its file.
    o_stream& stream() { return output; }

    // The writes made so far and not taken yet, one text each, in order.
    std::vector<std::string> take() const {
        std::vector<std::string> records;
        std::vector<char> buffer(kLargestRecord);
        for (ssize_t n; (n = recv(readEnd.fd, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;)
            records.emplace_back(buffer.data(), n);
        return records;
    }

private:
    static constexpr size_t kLargestRecord = 1 << 16; // above any one text a test writes

    struct Descriptor {
        int fd = -1;
        ~Descriptor() {
            if (fd >= 0)
                close(fd);
        }
    };

    // The writing end as a C library file; the reading end stays with the records.
    static FILE* openWriteEnd(int& readEnd) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0)
            return nullptr;
        readEnd = ends[0];
        FILE* file = fdopen(ends[1], "w");
        if (file == nullptr)
            close(ends[1]);
        return file;
    }

    // Destroyed in reverse: the stream while its file is open, the file, then the reading end,
    // so that no write ever finds the socket closed at the other end.
    Descriptor readEnd;
    std::unique_ptr<FILE, int (*)(FILE*)> file{openWriteEnd(readEnd.fd), &std::fclose};
    o_stream output{file.get()};
};
