#include "kqstream.h"

#include "kqfileid.h"
#include "kqpath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// An output file opened by name, held by every list that names its path: it is closed once,
// when its last holder lets it go, whatever order the holders are destroyed in.
struct SharedFile {
    kqString name;
    o_stream* stream;
    int holders;
};

// Built before the streams and destroyed after them, as the streams release their files. A list:
// taking one file out moves no other, as a vector would by copying texts, which takes memory
// while files close at the end of the run.
std::list<SharedFile> s_sharedFiles;

SharedFile* findShared(const kqString& name) {
    for (SharedFile& shared : s_sharedFiles)
        if (shared.name == name)
            return &shared;
    return nullptr;
}

SharedFile* findShared(const o_stream* stream) {
    for (SharedFile& shared : s_sharedFiles)
        if (shared.stream == stream)
            return &shared;
    return nullptr;
}

// The registry forgets the file before it closes, as the close may report back through a list.
void letGo(o_stream* stream) {
    SharedFile* shared = findShared(stream);
    if (shared != nullptr && --shared->holders > 0)
        return;
    if (shared != nullptr)
        s_sharedFiles.remove_if([shared](const SharedFile& file) { return &file == shared; });
    delete stream;
}

bool isHeldElsewhere(const o_stream* stream) {
    const SharedFile* shared = findShared(stream);
    return shared != nullptr && shared->holders > 1;
}

} // namespace

namespace {

kqString resolveName(const kqString& name, int flags) {
    if (flags & kIosUnresolved)
        return name;
    if (flags & kIosRead)
        return kqSessionPaths::getInPath(name);
    if (flags & kIosWrite)
        return kqSessionPaths::getOutPath(name);
    return name;
}

// Read wins over write; without a direction there is no mode and nothing opens.
kqString openMode(int flags) {
    kqString mode;
    if (flags & kIosRead)
        mode = "r";
    else if ((flags & kIosWrite) && (flags & kIosAppend))
        mode = "a";
    else if (flags & kIosWrite)
        mode = "w";
    if (mode.length > 0 && (flags & kIosBinary))
        mode << 'b';
    return mode;
}

const char* directionText(int flags) {
    if (flags & kIosRead)
        return " to read";
    if (flags & kIosWrite)
        return " to write";
    return "";
}

// A directory opens for reading on this system, but reads nothing: it is no file.
bool isDirectory(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

// Why a line or a file too long for the reader ends the read.
kqString longerThan(const char* what, std::size_t limit) {
    kqString reason(what);
    reason << " longer than " << static_cast<long long>(limit) << " bytes";
    return reason;
}

bool s_fileWriteFailed = false;

// Room taken as the console's own file opens, for the text it holds until a line ends: a console
// line is 79 columns, and the longest texts written in one piece (the key echo, a table row)
// stay well below a page, so the lines, the FATAL line of a shortage among them, need no memory
// later.
constexpr std::size_t kHeldTextRoom = 4096;

// Opens the name to write without emptying it, making the file where it is missing; created
// names the file when this open made it. The file is made where the name leads, through links
// that lead to no file yet, by an exclusive create: only a file this very open made is ever
// taken back. Its name is held before the create, which nothing that needs memory follows:
// memory that ran out then would leave a file made that nothing takes back.
FILE* openKeepingContent(const kqString& name, bool append, kqString& created) {
    const int openFlags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0);
    created = kqWriteTarget(name);
    int fd = ::open(created.data, openFlags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        const int reason = errno;
        created.free();
        if (reason == EEXIST)
            fd = ::open(name.data, openFlags | O_CREAT, 0666);
    }
    if (fd < 0)
        return nullptr;
    // fdopen's "w" empties nothing.
    FILE* file = fdopen(fd, append ? "a" : "w");
    if (file == nullptr) {
        ::close(fd);
        if (created.length > 0)
            std::remove(created.data);
        created.free();
    }
    return file;
}

} // namespace

// Called as files close, from destructors too, so memory that runs out never leaves it: the
// message is whole before any of it is written, so a shortage begins no message, and the line
// is then written from the texts it is made of.
void reportUnwritten(const kqString& name, int reason) {
    s_fileWriteFailed = true;
    try {
        const kqString message =
            kqString("-- Can't write file ") + name + ": " + std::strerror(reason) + "\n";
        g_ostrm << MSG_FAIL << message << MSG_END;
    } catch (const std::bad_alloc&) {
        writeConsoleLine({"-- Can't write file ", name.data, ": ", std::strerror(reason), "\n"});
    }
}

namespace {

void writeParts(o_stream& file, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        file << part;
}

} // namespace

// A copy that shares standard output's file takes the line after standard output's buffer has
// gone out, as its every line does.
void writeConsoleLine(std::initializer_list<const char*> parts) {
    writeParts(c_out, parts);
    for (o_stream* copy : g_ostrm)
        if (copy != &c_out)
            writeParts(*copy, parts);
}

bool anyFileWriteFailed() {
    return s_fileWriteFailed;
}

// The message is whole before any of it is written: memory that runs out while it is built
// leaves no part of it on the console and no message begun.
void reportUnread(const kqString& name, const kqString& reason) {
    const kqString message = kqString("-- Can't read file ") + name + ": " + reason + "\n";
    g_ostrm << MSG_FAIL << message << MSG_END;
}

const char* outOfMemory() {
    return std::strerror(ENOMEM);
}

void reportUnopened(const kqString& name, int flags) {
    g_ostrm << MSG_FAIL;
    if (name.length > 0)
        g_ostrm << "-- Can't open file " << name;
    else
        g_ostrm << "-- Can't open file. Wrong filename (NULL) ";
    g_ostrm << directionText(flags) << ": "
            << "\n"
            << MSG_END;
}

// A regular file is opened to write, unemptied, and closed again. Anything else is asked of
// access(), which needs the very permissions an open would: opening a pipe would wait for its
// reader, and opening a device may act on it.
int writeRefusal(const kqString& name, const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return access(name.data, W_OK) == 0 ? 0 : errno;
    const int fd = ::open(name.data, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// A symbolic link that leads to no file yet is followed, as the open follows it to create the
// file.
bool canOpenToWrite(const kqString& given) {
    if (given.length == 0)
        return false;
    const kqString name = kqWriteTarget(given);
    struct stat info;
    if (stat(name.data, &info) == 0)
        return !S_ISDIR(info.st_mode) && writeRefusal(name, info) == 0;
    if (errno != ENOENT)
        return false;
    kqString dir = name.getFileDir();
    if (dir.length == 0)
        dir = ".";
    return access(dir.data, W_OK | X_OK) == 0;
}

// An empty name is refused as given: resolved, it would name a directory. Whatever needs memory
// comes before the open, the name the file's failures are reported by too: memory that ran out
// after it would leave the file open, and one made, with nothing to take it back.
io_stream::io_stream(kqString name, int flags, bool report)
    : file(nullptr), ownsFile(true), failed(false), readError(false) {
    const kqString mode = openMode(flags);
    if (name.length > 0)
        name = resolveName(name, flags);
    // Read wins, so a file that opens with the read flag was opened to read.
    kqString& reportedName = (flags & kIosRead) != 0 ? readName : writtenName;
    reportedName = name;
    const bool writes = (flags & kIosRead) == 0 && mode.length > 0;
    const int consoleFd = writes && name.length > 0 ? kqConsoleDescriptor(name) : -1;
    const bool append = (flags & kIosAppend) != 0;
    if (consoleFd >= 0) {
        shareConsoleFile(consoleFd);
    } else if (writes && (flags & kIosKeepContent) != 0 && name.length > 0) {
        file = openKeepingContent(name, append, createdName);
        emptyOwed = file != nullptr && !append;
    } else if (name.length > 0 && mode.length > 0) {
        file = std::fopen(name.data, mode.data);
    }
    if (file != nullptr && isDirectory(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (file != nullptr)
        return;
    reportedName.free();
    if (report)
        reportUnopened(name, flags);
}

// The duplicate shares the console's offset and mode, so the texts of both follow each other in
// the file. fdopen's "w" truncates nothing and, unlike "a", leaves an O_APPEND of the shared
// file as the shell set it. The duplicate gets a number above the standard three, so that it
// never stands in for standard input where that is closed. The room for the lines held is taken
// first, before anything is open.
void io_stream::shareConsoleFile(int fd) {
    heldText.reserve(kHeldTextRoom);
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (copy < 0)
        return;
    file = fdopen(copy, "w");
    if (file == nullptr) {
        ::close(copy);
        return;
    }
    // Unbuffered, the lines held reach the file when they are released, in turn with the
    // console's.
    std::setvbuf(file, nullptr, _IONBF, 0);
    console = fd == STDOUT_FILENO ? stdout : stderr;
}

// The console's stream is written first with the same text, so once this text ends a line, so
// does the console's buffer: flushed first, it puts its whole lines before this file's. A text
// that ends inside a line waits, as a line end in its middle would leave the console's buffer
// with part of the next line.
void io_stream::writeAfterConsole(const char* text, std::size_t length) {
    try {
        heldText.append(text, length);
    } catch (const std::bad_alloc&) {
        releaseHeld();
        writeAfterConsoleBuffer(text, length);
        return;
    }
    if (length > 0 && text[length - 1] == '\n')
        releaseHeld();
}

// clear() keeps the room, so no later line needs memory that its predecessors did not.
void io_stream::releaseHeld() {
    if (heldText.empty())
        return;
    writeAfterConsoleBuffer(heldText.data(), heldText.size());
    heldText.clear();
}

void io_stream::writeAfterConsoleBuffer(const char* text, std::size_t length) {
    std::fflush(console);
    writeOut(text, length);
}

// A short write, as the disk fills up, is followed by one for the rest, which then fails with
// its reason.
void io_stream::writeOut(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fileno(file), text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            checkWritten(false);
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

io_stream::io_stream(FILE* standard)
    : file(standard), ownsFile(false), failed(false), readError(false) {}

io_stream::~io_stream() {
    close();
}

// A standard stream fails silently: its failure would be reported to the console itself.
void io_stream::checkWritten(bool succeeded) {
    if (succeeded || failed)
        return;
    const int reason = errno;
    failed = true; // before the report, which may be written to this very file
    if (writtenName.length > 0)
        reportUnwritten(writtenName, reason);
}

// A standard stream fails silently, as its writes do.
bool io_stream::failRead(const kqString& reason) {
    readError = true;
    if (readName.length > 0)
        reportUnread(readName, reason);
    return false;
}

// The file is forgotten before a failed close is reported, as the report may come back here.
// What the console's own file holds goes out first, also a line the stop of a run left open.
void io_stream::close() {
    if (file == nullptr)
        return;
    releaseHeld();
    flush();
    if (!ownsFile)
        return;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    checkWritten(closed);
}

// A write error may have been noted by the C library without failing the call that made it.
void io_stream::flush() {
    if (file == nullptr) {
        std::fflush(stdout);
        return;
    }
    checkWritten(std::fflush(file) == 0 && !std::ferror(file));
}

// A line that cannot be held gives its memory back before the failure is reported. When even the
// report cannot be held, the allocation failure goes on to the caller, which lets go of what
// the file gave before it reports the failure itself.
bool i_stream::getline(kqString& out) {
    out = "";
    if (file == nullptr || readFailed())
        return false;
    try {
        return readLine(out);
    } catch (const std::bad_alloc&) {
        return failOutOfMemory();
    }
}

bool i_stream::failOutOfMemory() {
    return failRead(outOfMemory());
}

// The line gathers in a buffer that doubles and becomes a text once. A NUL ends the text: it
// is the last byte held, and the rest of the line up to its end goes unheld. A read that fails
// is told from the end of the file: the lines before it are not all the file holds.
bool i_stream::readLine(kqString& out) {
    std::string line;
    std::size_t length = 0;
    bool cut = false;
    bool readAny = false;
    for (int c; (c = takeByte()) != EOF;) {
        if (c == '\r')
            c = endAtCarriageReturn(line);
        if (c == kPastSizeLimit)
            return failRead(longerThan("file", sizeLimit));
        readAny = true;
        if (c == '\n')
            break;
        if (length == kMaxLineLength)
            return failRead(longerThan("line", kMaxLineLength));
        ++length;
        if (!cut)
            line += static_cast<char>(c);
        cut = cut || c == '\0';
    }
    if (std::ferror(file))
        return failRead(std::strerror(errno));
    if (!readAny)
        return false;
    out = line.c_str();
    return true;
}

int i_stream::takeByte() {
    const int c = getc_unlocked(file);
    if (c == EOF)
        return EOF;
    return countTaken() ? c : kPastSizeLimit;
}

// Every byte taken counts, line ends included.
bool i_stream::countTaken() {
    if (bytesTaken == sizeLimit)
        return false;
    ++bytesTaken;
    return true;
}

// A carriage return before a line feed stays in the text, as it always did; the character after
// a lone one begins the next line, and is counted when it is taken there.
int i_stream::endAtCarriageReturn(std::string& line) {
    const int next = getc_unlocked(file);
    if (next == '\n') {
        if (!countTaken())
            return kPastSizeLimit;
        line += '\r';
    } else if (next != EOF) {
        ungetc(next, file);
    }
    return '\n';
}

o_stream& operator<<(o_stream& stream, const char* text) {
    if (text == nullptr)
        return stream;
    if (stream.file == nullptr) {
        std::fputs(text, stdout);
        return stream;
    }
    const std::size_t length = std::strlen(text);
    if (stream.sharesConsoleFile()) {
        stream.writeAfterConsole(text, length);
    } else {
        if (length > 0 && stream.takeOwedLineEnd())
            stream.checkWritten(std::fputc('\n', stream.file) != EOF);
        stream.checkWritten(std::fputs(text, stream.file) != EOF);
    }
    stream.noteWritten(text, length);
    return stream;
}

// A NUL ends what is written of a text.
o_stream& operator<<(o_stream& stream, const kqString& text) {
    return stream << text.data;
}

void o_stream::noteWritten(const char* text, std::size_t length) {
    if (length > 0)
        lineEnded = text[length - 1] == '\n';
}

// Only a regular file holds content to empty; a device or a pipe has none. (The console's own
// file owes no emptying: it is written where the console stands.)
void o_stream::emptyKept() {
    if (!emptyOwed)
        return;
    emptyOwed = false;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode))
        checkWritten(ftruncate(fileno(file), 0) == 0);
}

// Allocates nothing: files are withdrawn when memory has run out too.
void o_stream::withdraw() {
    close();
    emptyOwed = false;
    if (createdName.length > 0)
        std::remove(createdName.data);
    createdName.free();
}

// Only a regular file has a last character to read back; one that cannot be read is taken as
// it ends. In the console's own file the console's text comes first, and it ends its lines.
void o_stream::keepCutLineApart(const kqString& name) {
    struct stat info;
    if (file == nullptr || sharesConsoleFile() || fstat(fileno(file), &info) != 0 ||
        !S_ISREG(info.st_mode) || info.st_size == 0)
        return;
    std::ifstream in(name.data, std::ios::binary);
    char last = '\n';
    if (in.seekg(-1, std::ios::end))
        in.get(last);
    lineEndOwed = last != '\n';
}

bool o_stream::takeOwedLineEnd() {
    const bool owed = lineEndOwed;
    lineEndOwed = false;
    return owed;
}

void o_stream::writeWhole(const kqString& text) {
    if (file == nullptr) {
        std::printf("%s", text.data);
        return;
    }
    const std::size_t length = static_cast<std::size_t>(text.length);
    if (sharesConsoleFile()) {
        writeAfterConsole(text.data, length);
        noteWritten(text.data, length);
        return;
    }
    if (length > 0 && takeOwedLineEnd()) {
        writeWhole(kqString("\n") + text);
        return;
    }
    flush();
    noteWritten(text.data, length);
    writeOut(text.data, length);
}

kqFileList::~kqFileList() {
    releaseOwn();
}

namespace {

bool eraseFirst(kqList<o_stream*>& list, const o_stream* stream) {
    for (kqList<o_stream*>::iterator node = list.head; node != list.sentinel; node = node->next) {
        if (node->value == stream) {
            list.erase(node);
            return true;
        }
    }
    return false;
}

} // namespace

void kqFileList::releaseOwn() {
    release(false);
}

void kqFileList::withdrawOwn() {
    release(true);
}

// Taken out of the list first, a file being closed is never written to by a failure report
// that its own close, or another one's, writes through this list. A file another list still
// holds is withdrawn by its last holder.
void kqFileList::release(bool withdraw) {
    while (!ownStreams.isEmpty()) {
        o_stream* stream = ownStreams.head->value;
        forget(stream);
        if (withdraw && !isHeldElsewhere(stream))
            stream->withdraw();
        letGo(stream);
    }
}

bool kqFileList::holds(const o_stream* stream) const {
    for (const o_stream* own : ownStreams)
        if (own == stream)
            return true;
    return false;
}

// The callers build the whole path themselves, so the name is not resolved again. A path
// already open is shared in the mode it was opened in: two handles on one file would overwrite
// each other's data, and a list that holds it already would write every text twice.
bool kqFileList::addStream(kqString name, bool append) {
    return open(name, append, 0);
}

bool kqFileList::addKeptStream(kqString name, bool append) {
    return open(name, append, kIosKeepContent);
}

// A file opened with its content kept is written to only once commitKept takes it: the report
// of a file that fails to open after it must not reach it. Memory that runs out once the file
// is open withdraws it, so that nothing is left made or open that no list takes back.
bool kqFileList::open(kqString name, bool append, int flags) {
    kqList<o_stream*>& writeList = (flags & kIosKeepContent) != 0 ? keptStreams : *this;
    if (SharedFile* shared = findShared(name)) {
        if (holds(shared->stream))
            return true;
        try {
            hold(shared->stream, writeList);
        } catch (const std::bad_alloc&) {
            forget(shared->stream);
            throw;
        }
        ++shared->holders;
        return true;
    }
    flags |= kIosWrite | kIosUnresolved | (append ? kIosAppend : 0);
    auto stream = std::make_unique<o_stream>(name, flags, true);
    if (!stream->isOpen())
        return false;
    try {
        if (append)
            stream->keepCutLineApart(name);
        hold(stream.get(), writeList);
        s_sharedFiles.push_back({name, stream.get(), 1});
    } catch (const std::bad_alloc&) {
        forget(stream.get());
        stream->withdraw();
        throw;
    }
    // The lists hold the file now; its last holder deletes it (letGo).
    [[maybe_unused]] o_stream* held = stream.release();
    return true;
}

void kqFileList::hold(o_stream* stream, kqList<o_stream*>& writeList) {
    writeList.insert(writeList.sentinel, stream);
    ownStreams.insert(ownStreams.sentinel, stream);
}

void kqFileList::forget(const o_stream* stream) {
    eraseFirst(ownStreams, stream);
    if (!eraseFirst(*this, stream))
        eraseFirst(keptStreams, stream);
}

void kqFileList::writeWhole(const kqString& text) {
    for (o_stream* stream : *this)
        stream->writeWhole(text);
}

// In the order they were added, as addStream would have listed them. The nodes the files take
// were made as they opened.
void kqFileList::commitKept() {
    while (!keptStreams.isEmpty()) {
        keptStreams.head->value->emptyKept();
        moveIn(sentinel, keptStreams, keptStreams.head);
    }
}

void kqFileList::endOpenLines() {
    for (o_stream* stream : *this)
        if (!stream->atLineStart())
            *stream << "\n";
}

void kqFileList::flush() {
    for (o_stream* stream : *this)
        stream->flush();
}

// Flushed first, every file is still open when a failure is reported through this list. A file
// another list still holds stays open for it.
void kqFileList::close() {
    flush();
    for (o_stream* stream : *this)
        if (!isHeldElsewhere(stream))
            stream->close();
}

kqOStream::kqOStream(int outLevel, int msgLevel) : outLevel(outLevel), msgLevel(msgLevel) {}

// The files are released while the stream is whole: a failure found as one closes is reported
// to the console, which may be this very stream.
kqOStream::~kqOStream() {
    releaseOwn();
}

void kqOStream::setMsgLevel(MessageLevel level) {
    levelStack.insert(levelStack.head, static_cast<MessageLevel>(msgLevel));
    msgLevel = level;
}

void kqOStream::restoreMsgLevel() {
    if (levelStack.isEmpty()) {
        msgLevel = MSG_FAIL;
        return;
    }
    msgLevel = levelStack.head->value;
    levelStack.erase(levelStack.head);
}

bool kqOStream::beginMessage(MessageLevel level) {
    if (level > outLevel)
        return false;
    setMsgLevel(level);
    return true;
}

void kqOStream::endMessage() {
    restoreMsgLevel();
}

void kqOStream::endMessageFlush() {
    endMessage();
    flush();
}

void kqOStream::setOutLevel(OutputLevel level) {
    outLevel = level;
}

kqOStream& operator<<(kqOStream& stream, const kqString& text) {
    if ((stream.msgLevel & stream.outLevel) == 0)
        return stream;
    for (o_stream* file : stream)
        *file << text;
    return stream;
}

kqOStream& operator<<(kqOStream& stream, const char* text) {
    return stream << kqString(text);
}

kqOStream& operator<<(kqOStream& stream, MessageLevel level) {
    if (level == MSG_END) {
        stream.restoreMsgLevel();
    } else if (level == MSG_END_FLUSH) {
        stream.restoreMsgLevel();
        stream.flush();
    } else {
        stream.setMsgLevel(level);
    }
    return stream;
}

void kqUStream::writeRows(const kqString& text) {
    if ((msgLevel & outLevel) == 0)
        return;
    heldRow << text;
    const int rowsEnd = heldRow.rfind("\n") + 1;
    if (rowsEnd == 0)
        return;
    writeWhole(heldRow.substr(0, rowsEnd));
    heldRow = heldRow.substr(rowsEnd);
}
