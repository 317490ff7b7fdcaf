#include "kqfileid.h"

#include <filesystem>
#include <initializer_list>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The kernel's own bound on the links one lookup follows; a longer chain or a loop opens
// nothing, and its name is then taken as given.
constexpr int kMaxLinks = 40;

bool isDanglingLink(const kqString& name) {
    struct stat info;
    return stat(name.data, &info) != 0 && lstat(name.data, &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

kqString kqWriteTarget(const kqString& name) {
    fs::path target(name.data);
    for (int hop = 0; hop < kMaxLinks && isDanglingLink(target.c_str()); ++hop) {
        std::error_code failed;
        const fs::path link = fs::read_symlink(target, failed);
        if (failed)
            break;
        // A relative link leads from the directory the link stands in.
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target.c_str();
}

kqFileId::kqFileId(const kqString& name) : exists(false), plain(true), device(0), inode(0) {
    const kqString target = kqWriteTarget(name);
    struct stat info;
    if (stat(target.data, &info) == 0) {
        exists = true;
        plain = S_ISREG(info.st_mode);
        device = info.st_dev;
        inode = info.st_ino;
        return;
    }
    std::error_code failed;
    fs::path absolute = fs::absolute(target.data, failed);
    if (!failed)
        absolute = fs::weakly_canonical(absolute, failed);
    path = failed ? std::string(target.data) : absolute.string();
}

bool kqFileId::isOpenOn(int fd) const {
    struct stat info;
    return exists && fstat(fd, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

bool kqFileId::operator<(const kqFileId& other) const {
    return std::tie(exists, device, inode, path) <
           std::tie(other.exists, other.device, other.inode, other.path);
}

int kqConsoleDescriptor(const kqString& name) {
    const kqFileId id(name);
    if (!id.isPlainFile())
        return -1;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (id.isOpenOn(fd))
            return fd;
    return -1;
}
