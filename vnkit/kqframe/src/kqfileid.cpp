#include "kqfileid.h"

#include <deque>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The kernel's own bound on the links one lookup follows; a longer chain or a loop opens
// nothing, and its name is then taken as given.
constexpr int kMaxLinks = 40;

bool isDanglingLink(const kqString& name) {
    struct stat info;
    return stat(name.data, &info) != 0 && lstat(name.data, &info) == 0 && S_ISLNK(info.st_mode);
}

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// /proc/<pid>/fd/<n> or /proc/<pid>/task/<tid>/fd/<n>, the pid also spelt self or thread-self:
// an entry that leads to whatever the process holds open on that descriptor.
bool isDescriptorEntry(const fs::path& path) {
    std::vector<std::string> parts;
    for (const fs::path& part : path.relative_path())
        parts.push_back(part.string());
    constexpr size_t kProcessEntry = 4; // proc, pid, fd, n
    constexpr size_t kThreadEntry = 6;  // proc, pid, task, tid, fd, n
    if (parts.size() != kProcessEntry && parts.size() != kThreadEntry)
        return false;
    const bool process = parts[1] == "self" || parts[1] == "thread-self" || isNumber(parts[1]);
    const bool thread = parts.size() == kProcessEntry || (parts[2] == "task" && isNumber(parts[3]));
    return parts[0] == "proc" && process && thread && parts[parts.size() - 2] == "fd";
}

// The parts of a path still to be looked up, after the root.
std::deque<fs::path> partsAfterRoot(const fs::path& path) {
    const fs::path relative = path.relative_path();
    return {relative.begin(), relative.end()};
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

// The lookup is made a part at a time, as the kernel makes it, so that a descriptor entry is seen
// before it is followed: following it gives the open file's own path, which says nothing of how
// it was reached.
bool kqReachesThroughDescriptor(const kqString& name) {
    std::error_code failed;
    const fs::path given = fs::absolute(name.data, failed);
    if (failed)
        return false;
    std::deque<fs::path> ahead = partsAfterRoot(given);
    fs::path reached = given.root_path();
    for (int links = 0; !ahead.empty();) {
        const fs::path part = ahead.front();
        ahead.pop_front();
        if (part.empty() || part == ".")
            continue;
        reached = part == ".." ? reached.parent_path() : reached / part;
        if (isDescriptorEntry(reached))
            return true;
        struct stat info;
        if (lstat(reached.c_str(), &info) != 0)
            return false; // the name leads nowhere
        if (!S_ISLNK(info.st_mode))
            continue;
        const fs::path link = fs::read_symlink(reached, failed);
        if (failed || ++links > kMaxLinks)
            return false;
        // A relative link leads on from the directory the link stands in.
        reached = link.is_absolute() ? link.root_path() : reached.parent_path();
        const std::deque<fs::path> linked = partsAfterRoot(link);
        ahead.insert(ahead.begin(), linked.begin(), linked.end());
    }
    return false;
}
