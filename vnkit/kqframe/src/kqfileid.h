#pragma once
// Which file a path names, however it is spelt: keys that give one file two names (a relative
// and an absolute path, a symbolic or a hard link) are known to name one file.
#include "kqstring.h"

#include <string>
#include <sys/types.h>

// The name a write through this name reaches: the name itself, or, when it is a symbolic link
// that leads to no file yet, the name at the end of its links, where a write would create the
// file.
kqString kqWriteTarget(const kqString& name);

// A file as the system knows it: its device and inode where it exists, else the absolute path
// without links at which a write would create it. Ordered, so that files can be looked up.
class kqFileId {
public:
    explicit kqFileId(const kqString& name);

    // A plain file, or one not made yet: what two writers write over each other is lost. A
    // device or a pipe keeps nothing.
    bool isPlainFile() const { return plain; }
    // Whether this is the file open on the descriptor; a file not made yet is open on none.
    bool isOpenOn(int fd) const;

    bool operator<(const kqFileId& other) const;

private:
    bool exists;
    bool plain;
    dev_t device;
    ino_t inode;
    std::string path; // of a file not made yet
};

// Standard output or standard error (their descriptor, in that order) when the name, however
// spelt (/dev/stdout, /proc/self/fd/1, the path the shell redirected to), stands for the
// regular file that descriptor writes, else -1. Opened anew by name, that file would be cut
// short or written over; a terminal, a pipe or a device keeps nothing to lose and is no such
// file.
int kqConsoleDescriptor(const kqString& name);

// Whether looking the name up passes, at some step, through a process's descriptor entry
// (/proc/<pid>/fd/<n>, also under task/<tid>, with self or thread-self for the pid): /dev/stdout,
// /dev/fd/3 and a link a user made to one lead there. What such a name reaches is a file some
// process holds open, whatever its path.
bool kqReachesThroughDescriptor(const kqString& name);
