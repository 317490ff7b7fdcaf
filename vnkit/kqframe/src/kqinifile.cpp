#include "kqinifile.h"

#include "kqfileid.h"
#include "kqreplacefile.h"
#include "kqstream.h"
#include "kqtextbuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line break inside a written text would start a line of its own when the file is read.
kqString oneLine(kqString text) {
    for (int i = 0; i < text.length; ++i)
        if (text.data[i] == '\n' || text.data[i] == '\r')
            text.data[i] = ' ';
    return text;
}

// What a rewrite may do with the file a name stands for.
enum class Rewrite {
    kRefused, // the user may not write the file: it is left alone
    kInPlace, // written over: what the name stands for stays as it is
    kReplace, // written to a temporary file that then takes the file's place
};

struct RewriteKind {
    Rewrite how;
    int refusal; // of kRefused: the reason, an errno value
};

// A file nobody may write is read-only by intent: root, whom access() lets write anything,
// leaves it alone too. Any other file is tried as every other written file is, and a refusal
// gives the try's own reason: a replacement, which no open refuses, would take the place of a
// running program's file ("Text file busy").
RewriteKind rewriteKind(const kqString& target, struct stat& info) {
    if (stat(target.data, &info) != 0)
        return {Rewrite::kInPlace, 0}; // nothing there to keep: writing creates it
    const int refusal = (info.st_mode & 0222) == 0 ? EACCES : writeRefusal(target, info);
    if (refusal != 0)
        return {Rewrite::kRefused, refusal};
    return {kqMayReplace(target, info) ? Rewrite::kReplace : Rewrite::kInPlace, 0};
}

// The reason the call just made failed: one that left none still failed.
int failureReason() {
    return errno != 0 ? errno : EIO;
}

// Gives the C library's buffers back.
struct FreeBuffer {
    void operator()(char* buffer) const { std::free(buffer); }
};

// Symbolic links stay and the file they lead to is rewritten. Only a name that leads to no file
// (a link to a file not made yet) is taken as given; any other failure, memory that runs out
// among them, is the rewrite's own: taken as given, a link would pass for a plain file and be
// replaced. 0, or the reason. The buffer is freed also when memory runs out for the text.
int resolveName(const kqString& name, kqString& resolved) {
    const std::unique_ptr<char, FreeBuffer> real(realpath(name.data, nullptr));
    if (real == nullptr && errno != ENOENT)
        return failureReason();
    resolved = real != nullptr ? kqString(real.get()) : name;
    return 0;
}

// Writes all of the text where the file stands, in as many calls as it takes; 0 or the reason.
int writeAll(int fd, const kqString& content) {
    const char* next = content.data;
    for (size_t left = static_cast<size_t>(content.length); left > 0;) {
        const ssize_t n = ::write(fd, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? failureReason() : EIO; // a write of nothing would never finish the text
        next += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// A write past the soft file-size limit (ulimit -f) fails part-way, so a text longer than
// the limit is refused before the file is touched.
bool beyondFileSizeLimit(off_t size) {
    rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<rlim_t>(size) > limit.rlim_cur;
}

// Room for every byte of the new text, the holes of a sparse file included, so that a full
// disk or the file-size limit refuses the rewrite while the old text is whole. Where the file
// system cannot reserve room itself the C library writes a zero byte where the range reads as
// zero or lies past the end: the old text stays as it is, but bytes written before a failure
// may have made the file longer, and the old size cuts them off again.
int reserveRoom(int fd, off_t oldSize, off_t size) {
    if (beyondFileSizeLimit(size))
        return EFBIG;
    if (size == 0)
        return 0; // posix_fallocate refuses an empty range, and nothing needs room
    const int reserved = posix_fallocate(fd, 0, size);
    if (reserved != 0) {
        // The reservation's reason is what the user is told, whatever the cut says.
        [[maybe_unused]] const int cut = ftruncate(fd, oldSize);
    }
    return reserved;
}

// A regular file first takes room for the whole new text, then the new text goes over the old
// bytes and the file is cut to its length last. Anything else (a FIFO, a device) takes the text
// as a stream.
int overwrite(int fd, const kqString& content) {
    struct stat info;
    if (fstat(fd, &info) != 0)
        return failureReason();
    if (!S_ISREG(info.st_mode))
        return writeAll(fd, content);
    const off_t size = content.length;
    const int reserved = reserveRoom(fd, info.st_size, size);
    if (reserved != 0)
        return reserved;
    const int written = writeAll(fd, content);
    if (written != 0)
        return written;
    return ftruncate(fd, size) == 0 ? 0 : failureReason();
}

// The descriptor a file is written over through; unreadable for a regular file opened for
// writing only.
struct InPlaceFile {
    int fd;
    bool unreadable;
};

// Where the file system cannot reserve room itself, the C library reads a byte of each block of
// the old text to tell the blocks that hold data from holes, so a regular file is opened for
// reading too. A FIFO or device stays write-only: a FIFO opened so would not wait for its
// reader. A file another process made unreadable since it was read is still written over.
InPlaceFile openInPlace(const kqString& target, bool regular) {
    if (regular) {
        const int fd = ::open(target.data, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EACCES)
            return {fd, false};
    }
    return {::open(target.data, O_WRONLY | O_CREAT | O_CLOEXEC, 0666), regular};
}

// Every name of the file, and whoever reads a FIFO or device, sees the new text.
int writeInPlace(const kqString& target, const kqString& content, bool regular) {
    const InPlaceFile file = openInPlace(target, regular);
    if (file.fd < 0)
        return failureReason();
    int written = overwrite(file.fd, content);
    // A descriptor the reservation could not read: the file's not being readable is why.
    if (written == EBADF && file.unreadable)
        written = EACCES;
    const int closed = ::close(file.fd) == 0 ? 0 : failureReason();
    return written != 0 ? written : closed;
}

// The file standard output or error was redirected to takes the text after the console's own,
// at the offset the two share: replaced or written over, it would lose the console's text.
int addToConsoleFile(int fd, const kqString& content) {
    std::fflush(stdout);
    std::fflush(stderr);
    return writeAll(fd, content);
}

// 0 when the file holds the whole content, else the reason it does not; a failure leaves the
// old text as it was.
int rewrite(const kqString& name, const kqString& content) {
    kqString target;
    const int unresolved = resolveName(name, target);
    if (unresolved != 0)
        return unresolved;
    struct stat info = {}; // no file there yet: what the open makes has no old blocks to read
    const RewriteKind kind = rewriteKind(target, info);
    if (kind.how == Rewrite::kRefused)
        return kind.refusal;
    const int console = kqConsoleDescriptor(target);
    if (console >= 0)
        return addToConsoleFile(console, content);
    if (kind.how == Rewrite::kReplace) {
        kqReplacementFile replacement(target, info);
        if (!replacement.cannotKeepOwner())
            return replacement.commit(content);
    }
    return writeInPlace(target, content, S_ISREG(info.st_mode));
}

// A failure is reported with its reason where it happens.
bool writeText(const kqString& name, const kqString& content) {
    const int reason = rewrite(name, content);
    if (reason != 0)
        reportUnwritten(name, reason);
    return reason == 0;
}

// The list owns an item once it is in; one that memory did not let in is deleted.
template <class List, class Item>
Item* appendNew(List& list, std::unique_ptr<Item> item) {
    list.append(item.get());
    return item.release();
}

// A name or value read from a line as the rewrite will write it (an inner carriage return
// becomes a blank), so that two names that will be written alike are one name already.
kqString asWritten(const kqString& text) {
    kqString written = oneLine(text);
    written.trim();
    return written;
}

} // namespace

kqSectionItem::kqSectionItem(kqString name) : name(name), values(new kqValues) {}

kqSectionItem::~kqSectionItem() {
    for (kqValueItem* item : *values)
        delete item;
    delete values;
}

kqIniFile::~kqIniFile() {
    close();
}

bool kqIniFile::open(kqString name, bool updateMode) {
    close(); // a second open first finishes with the file the object holds
    fileName = name;
    update = updateMode;
    i_stream in(fileName, kIosRead | kIosUnresolved, !update);
    struct stat info;
    if (in.isOpen()) {
        try {
            readLines(in);
        } catch (const std::bad_alloc&) {
            close(); // what was held goes first: the report takes memory of its own
            in.failOutOfMemory();
        }
        if (in.readFailed())
            return forgetPartRead();
        opened = true;
        if (update && rewriteKind(fileName, info).how == Rewrite::kRefused)
            return refuseUpdate(kIosWrite);
        return true;
    }
    if (!update)
        return false;
    // A file that is there but could not be read would lose its keys to the rewrite.
    if (stat(fileName.data, &info) == 0)
        return refuseUpdate(kIosRead);
    // Appending creates the file without emptying one that another process made meanwhile.
    o_stream created(fileName, kIosWrite | kIosAppend | kIosUnresolved, true);
    if (!created.isOpen()) {
        update = false;
        return false;
    }
    opened = true;
    return true;
}

// Part of the file would give part of its values, and a rewrite would lose the rest: a file
// whose read failed (the file stream reported it) counts as one that could not be read.
bool kqIniFile::forgetPartRead() {
    close();
    update = false;
    return false;
}

// Reported once, here: with update mode off the file is never written.
bool kqIniFile::refuseUpdate(int direction) {
    reportUnopened(fileName, direction);
    update = false;
    return false;
}

void kqIniFile::close() {
    if (opened)
        updateFile();
    opened = false;
    for (kqSectionItem* section : sections)
        delete section;
    sections.clear();
}

void kqIniFile::abandon() {
    update = false;
    close();
}

// The rewrite runs from the destructor, so memory that runs out never leaves it. The text is
// whole before the file is touched, so a shortage leaves the file as it was; the text's memory
// is given back, as the exception leaves writeFile, before the report takes memory of its own.
void kqIniFile::updateFile() {
    if (!update)
        return;
    try {
        writeFile();
    } catch (const std::bad_alloc&) {
        reportUnwritten(fileName, ENOMEM);
    }
}

bool kqIniFile::writeFile() const {
    kqTextBuffer content;
    for (const kqSectionItem* section : sections) {
        content << "\n[" << oneLine(section->name) << "]\n";
        for (const kqValueItem* item : *section->values) {
            content << oneLine(item->key);
            // Without a key a bare line would be empty, and read back as nothing.
            if (item->value != kIniBareKey || item->key.length == 0) {
                content << "=" << oneLine(item->value);
                if (item->comment.length > 0)
                    content << "\t// " << oneLine(item->comment);
            }
            content << "\n";
        }
    }
    return writeText(fileName, content.text());
}

// A comment runs from the first "//" wherever it stands, inside a value too; a line with a
// '[' and a later ']' is a header before anything else; lines before the first header count
// for nothing.
void kqIniFile::readLines(i_stream& in) {
    kqSectionItem* current = nullptr;
    kqString line;
    while (in.getline(line)) {
        const int comment = line.find("//");
        if (comment != kqString::npos)
            line = line.substr(0, comment);
        line.trim();
        if (line.length == 0)
            continue;
        kqString name;
        if (getSection(line, name)) {
            name = asWritten(name);
            current = sections.exist(name);
            if (current == nullptr)
                current = addSection(name);
        } else if (current != nullptr) {
            kqString key;
            kqString value;
            getValue(line, key, value);
            putItem(*current->values, asWritten(key), asWritten(value), "");
        }
    }
}

bool kqIniFile::getSection(kqString line, kqString& name) {
    const int open = line.find('[');
    if (open == kqString::npos)
        return false;
    const int close = line.find(']', open + 1);
    if (close == kqString::npos)
        return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

bool kqIniFile::getValue(kqString line, kqString& key, kqString& value) {
    const int equals = line.find('=');
    if (equals == kqString::npos) {
        key = line;
        value = kIniBareKey;
    } else {
        key = line.substr(0, equals);
        value = line.substr(equals + 1);
    }
    return true;
}

bool kqIniFile::sectionExist(kqString section) const {
    return sections.exist(section) != nullptr;
}

bool kqIniFile::valueExist(kqString section, kqString key) const {
    const kqSectionItem* found = sections.exist(section);
    return found != nullptr && found->values->exist(key) != nullptr;
}

kqString kqIniFile::read(kqString section, kqString key, kqString defaultValue) const {
    key.trim();
    const kqSectionItem* found = sections.exist(section);
    const kqValueItem* item = found != nullptr ? found->values->exist(key) : nullptr;
    return item != nullptr ? item->value : defaultValue;
}

void kqIniFile::write(kqString section, kqString key, kqString value, kqString comment) {
    kqSectionItem* found = sections.exist(section);
    if (found == nullptr)
        found = addSection(section);
    key.trim();
    if (key.length > 0)
        putItem(*found->values, key, value, comment);
}

void kqIniFile::write(kqString section) {
    write(section, "", "", "");
}

void kqIniFile::write(kqString section, kqString key) {
    write(section, key, kIniBareKey, "");
}

void kqIniFile::eraseSection(kqString section) {
    delete sections.take(section);
}

void kqIniFile::deleteKey(kqString section, kqString key) {
    kqSectionItem* found = sections.exist(section);
    if (found != nullptr)
        delete found->values->take(key);
}

kqValues* kqIniFile::getSectionValues(kqString section) const {
    const kqSectionItem* found = sections.exist(section);
    return found != nullptr ? found->values : nullptr;
}

kqSectionItem* kqIniFile::addSection(const kqString& name) {
    return appendNew(sections, std::make_unique<kqSectionItem>(name));
}

// An item met again keeps its place and its comment and takes the new value.
void kqIniFile::putItem(kqValues& values, const kqString& key, const kqString& value,
                        const kqString& comment) {
    kqValueItem* item = values.exist(key);
    if (item != nullptr) {
        item->value = value;
        return;
    }
    appendNew(values, std::unique_ptr<kqValueItem>(new kqValueItem{key, value, comment}));
}
