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

    bool operator<(const kqFileId& other) const;

private:
    bool exists;
    bool plain;
    dev_t device;
    ino_t inode;
    std::string path; // of a file not made yet
};
