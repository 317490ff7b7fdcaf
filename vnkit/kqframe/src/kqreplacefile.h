#pragma once
// A file's new content written beside it under a temporary name, which takes the file's name
// only once all of it is on disk: whoever opens the name sees the old file whole or the new one
// whole, never a part.
#include "kqstring.h"

#include <cstdio>
#include <sys/stat.h>

// The mkstemp template of a temporary file in the directory of target: the target's own name
// and ".XXXXXX" where that fits in a file name of the directory, else the name cut short so
// that it does.
kqString kqTempTemplateBeside(const kqString& target);

// Whether a new file may take the place of the one that stands at target (info: its stat): a
// plain file of one name, not a symbolic link nor the console's own, in a directory that takes a
// new name. Only then does a replacement change nothing that another name, or the console,
// stands for.
bool kqMayReplace(const kqString& target, const struct stat& info);

class kqReplacementFile {
public:
    // Takes the place of the file that stands at target now, with its owner and permissions.
    kqReplacementFile(const kqString& target, const struct stat& original);
    // Makes a file where target names none yet, with the permissions a new file gets.
    explicit kqReplacementFile(const kqString& target);
    ~kqReplacementFile();
    kqReplacementFile(const kqReplacementFile&) = delete;
    kqReplacementFile& operator=(const kqReplacementFile&) = delete;

    // The user cannot give a file the target's owner, so a replacement would change it.
    bool cannotKeepOwner() const { return ownerRefused; }

    // Writes the whole content and puts the file in the target's place: 0, or the reason a
    // step failed, the temporary file then being gone and the target as it was.
    int commit(const kqString& content);

private:
    kqString target;
    kqString tempName;
    FILE* file = nullptr;
    bool ownerRefused = false;
    int reason = 0; // why the last step failed, taken before the clean-up can change errno

    // Creates the temporary file; false, with the reason kept, when it cannot be made.
    bool create();
    void abandon(int fd);
};
