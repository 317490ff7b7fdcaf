#include "kqreplacefile.h"

#include "kqfileid.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The six characters mkstemp replaces, after a dot.
constexpr char kTempSuffix[] = ".XXXXXX";
constexpr int kTempSuffixLength = sizeof kTempSuffix - 1;

// The reason the call just made failed: one that left none still failed.
int failureReason() {
    return errno != 0 ? errno : EIO;
}

// The longest file name the directory takes; NAME_MAX where the system does not say.
int nameMax(const kqString& directory) {
    const long longest = pathconf(directory.length > 0 ? directory.data : ".", _PC_NAME_MAX);
    return longest > kTempSuffixLength ? static_cast<int>(longest) : NAME_MAX;
}

// A new file's permissions: what creating it with open() would give.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

kqString kqTempTemplateBeside(const kqString& target) {
    const int slash = target.rfind("/");
    const int nameStart = slash == kqString::npos ? 0 : slash + 1;
    const kqString directory = target.substr(0, nameStart);
    const int room = nameMax(directory) - kTempSuffixLength;
    const int nameLength = target.length - nameStart;
    return directory + target.substr(nameStart, nameLength < room ? nameLength : room) +
           kTempSuffix;
}

// Whatever info was taken with, a name that is a symbolic link is never renamed over: a plain
// file would take the link's place and the file it leads to would keep its old content.
bool kqMayReplace(const kqString& target, const struct stat& info) {
    struct stat name;
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || lstat(target.data, &name) != 0 ||
        S_ISLNK(name.st_mode) || kqConsoleDescriptor(target) >= 0)
        return false;
    const int slash = target.rfind("/");
    const kqString directory =
        slash == kqString::npos ? kqString(".") : target.substr(0, slash + 1);
    return access(directory.data, W_OK) == 0;
}

kqReplacementFile::kqReplacementFile(const kqString& target, const struct stat& original)
    : target(target), tempName(kqTempTemplateBeside(target)) {
    if (!create())
        return;
    const int fd = fileno(file);
    // The owner first: a change of owner may clear the set-ID bits of the mode.
    ownerRefused = fchown(fd, original.st_uid, original.st_gid) != 0;
    if (ownerRefused || fchmod(fd, original.st_mode & 07777) != 0) {
        reason = failureReason();
        abandon(fd);
    }
}

kqReplacementFile::kqReplacementFile(const kqString& target)
    : target(target), tempName(kqTempTemplateBeside(target)) {
    // mkstemp makes the file for its owner alone.
    if (create() && fchmod(fileno(file), newFileMode()) != 0) {
        reason = failureReason();
        abandon(fileno(file));
    }
}

kqReplacementFile::~kqReplacementFile() {
    if (file != nullptr)
        abandon(fileno(file));
}

bool kqReplacementFile::create() {
    const int fd = mkstemp(tempName.data);
    if (fd < 0) {
        reason = failureReason();
        return false;
    }
    file = fdopen(fd, "w");
    if (file == nullptr) {
        reason = failureReason();
        abandon(fd);
        return false;
    }
    return true;
}

int kqReplacementFile::commit(const kqString& content) {
    if (file == nullptr)
        return reason;
    const size_t size = static_cast<size_t>(content.length);
    // fsync before the rename: after a crash the name holds either the old or the new file.
    if (std::fwrite(content.data, 1, size, file) != size || std::fflush(file) != 0 ||
        fsync(fileno(file)) != 0) {
        reason = failureReason();
        abandon(fileno(file));
        return reason;
    }
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0 || std::rename(tempName.data, target.data) != 0) {
        reason = failureReason();
        std::remove(tempName.data);
        return reason;
    }
    return 0;
}

void kqReplacementFile::abandon(int fd) {
    if (file != nullptr)
        std::fclose(file);
    else
        ::close(fd);
    file = nullptr;
    std::remove(tempName.data);
}
