#pragma once
// All output of the harness: a thin layer over C library files, and the leveled console stream
// that writes a message only when its kind is among the kinds the stream shows.
#include "kqstring.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <sys/stat.h>

// How io_stream opens a file.
enum : int {
    kIosRead = 0x1,
    kIosWrite = 0x2,
    kIosAppend = 0x4, // with kIosWrite
    kIosBinary = 0x8,
    kIosUnresolved = 0x100, // take the name as given, not against the session's directories
    // With kIosWrite: an existing file keeps its content until o_stream::emptyKept, and a file
    // the open makes is noted, so that a run stopped before it writes can take the open back.
    kIosKeepContent = 0x200,
};

class io_stream {
public:
    FILE* file; // null when no file is open

    io_stream(kqString name, int flags, bool report);
    virtual ~io_stream();
    io_stream(const io_stream&) = delete;
    io_stream& operator=(const io_stream&) = delete;

    bool isOpen() const { return file != nullptr; }
    // Whether a write, flush or close of the file failed: some of what was written is lost.
    bool writeFailed() const { return failed; }
    // Whether a read of the file failed: what was read before is not all the file holds.
    bool readFailed() const { return readError; }
    // Closes a file this stream opened; a standard stream is only flushed and stays usable.
    void close();
    // Flushes the file, or standard output where this stream's text goes without one.
    void flush();

protected:
    // Wraps a standard stream of the process, which the C runtime closes at exit.
    explicit io_stream(FILE* standard);
    // Takes the outcome of a C library call on the file right after it, while errno still
    // holds its reason; the first failure of a file written by name is reported.
    void checkWritten(bool succeeded);
    // Ends the reading of the file for good; a file read by name reports the reason once.
    bool failRead(const kqString& reason);
    // Whether the name opened stands for the console's own file, written through a duplicate.
    bool sharesConsoleFile() const { return console != nullptr; }
    // Of the console's own file: the text is held while it ends inside a line, and all that is
    // held goes out once it ends one, after the console's buffered text. Where memory does not
    // let it be held, it goes out as it comes.
    void writeAfterConsole(const char* text, std::size_t length);
    // Writes the text in as many writes as it takes; a failure is a failed write.
    void writeOut(const char* text, std::size_t length);

    // Of a kIosKeepContent open: the file it made, else empty; and whether the file is to be
    // written from its start, so still to be emptied.
    kqString createdName;
    bool emptyOwed = false;

private:
    // A name written to that stands for the regular file of standard output or error is
    // written through a duplicate of that descriptor: opened anew, the file would be truncated
    // or written over from its start.
    void shareConsoleFile(int fd);
    // What the console's own file holds goes out, after the console's buffered text.
    void releaseHeld();
    void writeAfterConsoleBuffer(const char* text, std::size_t length);

    bool ownsFile;
    kqString writtenName; // set for a file opened by name for writing: its failures are reported
    kqString readName;    // set for a file opened by name for reading: its failures are reported
    bool failed;
    bool readError;
    FILE* console = nullptr; // the standard stream whose file this one shares, else null
    // Of the console's own file: the text written since its last whole line went out.
    std::string heldText;
};

// A line longer than this ends the reading of its file as a failed read. Real lines (ini items,
// keys, a .cfg line) stay far below it; a file without line ends (a device such as /dev/zero, a
// binary file) would otherwise grow one line without end.
inline constexpr std::size_t kMaxLineLength = std::size_t{16} << 20; // 16 MiB

// A file longer than this, line ends included, ends its reading as a failed read: a file of
// lines without end (/dev/urandom, an endless pipe) would otherwise be held without bound. Real
// ini, response and .cfg files hold kilobytes, and a 50 MB ini file still reads in seconds; what
// is held of a file near the limit may not fit a 32-bit process, and then the read ends for want
// of memory like any other.
inline constexpr std::size_t kMaxFileSize = std::size_t{256} << 20; // 256 MiB

class i_stream : public io_stream {
public:
    // The size limit is the file's unless a caller, such as a test, gives a smaller one.
    i_stream(kqString name, int flags, bool report, std::size_t sizeLimit = kMaxFileSize)
        : io_stream(name, flags, report), sizeLimit(sizeLimit) {}
    explicit i_stream(FILE* standard) : io_stream(standard), sizeLimit(kMaxFileSize) {}

    // One line without its line end: a line feed, a carriage return and line feed (the
    // carriage return stays in the text) or a lone carriage return. False at the end of the
    // file, and when the read failed, the line is longer than kMaxLineLength bytes, the file
    // longer than its size limit or the line too long to hold in memory: then readFailed()
    // tells it, and no further line is read. Throws std::bad_alloc only when not even the
    // report of the failure can be held.
    bool getline(kqString& out);
    // What was read of the file cannot be held in memory: the reading ends as a failed one,
    // reported as such. Returns false.
    bool failOutOfMemory();

private:
    bool readLine(kqString& out);
    // The next byte of the file; EOF at its end, and kPastSizeLimit for a byte past the limit.
    int takeByte();
    // Counts a byte taken; false, and nothing counted, when it lies past the size limit.
    bool countTaken();
    // Takes the line end that a carriage return begins: '\n', the end of the line, or
    // kPastSizeLimit when the line end lies past the size limit.
    int endAtCarriageReturn(std::string& line);

    static constexpr int kPastSizeLimit = EOF - 1; // neither a byte nor the end of the file

    std::size_t sizeLimit;
    std::size_t bytesTaken = 0;
};

class o_stream : public io_stream {
public:
    using io_stream::io_stream;
    explicit o_stream(FILE* standard) : io_stream(standard) {}

    friend o_stream& operator<<(o_stream& stream, const char* text);
    // Writes the text in one write to the file, after what the file's buffer holds: no signal
    // and no other writer appending to the file can come between its parts. The console's own
    // file takes it with the lines it holds.
    void writeWhole(const kqString& text);
    // For a file opened by this name to append: when its last line was cut short (a full disk,
    // a stopped run), the first text written begins with a line end, so that nothing is joined
    // to that piece. A file that nothing is appended to stays as it is.
    void keepCutLineApart(const kqString& name);
    // A file opened with kIosKeepContent to be written from its start is emptied; a failure is
    // a failed write.
    void emptyKept();
    // Closes the file and removes it where its kIosKeepContent open made it.
    void withdraw();
    // Whether the last text written ended its line, or nothing was written yet.
    bool atLineStart() const { return lineEnded; }

private:
    // True once, for the first text written after a cut last line.
    bool takeOwedLineEnd();
    void noteWritten(const char* text, std::size_t length);

    bool lineEndOwed = false;
    bool lineEnded = true;
};

// The file layer's report of a file that did not open: the name, and the direction the flags
// give, at the error level.
void reportUnopened(const kqString& name, int flags);

// The file layer's report of a file whose writing failed, with the system's reason. Where memory
// does not let the message be built it is written as writeConsoleLine writes.
void reportUnwritten(const kqString& name, int reason);

// Writes a line of texts that are there already to standard output, then to every other file
// of the console stream, each file taking the whole line before the next: a file that -o or -O
// shares with standard output holds it whole. Needs no memory, so it serves where memory has
// run out; it passes no message level, as every console level shows errors.
void writeConsoleLine(std::initializer_list<const char*> parts);

// The file layer's report of a file whose reading failed, with the reason.
void reportUnread(const kqString& name, const kqString& reason);

// The reason a read gives when what it read cannot be held in memory.
const char* outOfMemory();

// Why the existing file the name stands for may not be written, as an errno value, or 0: a
// regular file is opened to write (tried, unemptied), as the mode bits do not tell every reason
// an open refuses, a running program's file ("Text file busy") among them; anything else is
// asked of access(), which touches nothing.
int writeRefusal(const kqString& name, const struct stat& info);

// Whether the name, taken as given, could be opened to write without creating or changing
// anything now: an existing regular file that opens to write (tried, unemptied), another
// existing file that is writable, or a missing one in a writable directory (for a symbolic link
// that leads to no file yet, the directory its links end in).
bool canOpenToWrite(const kqString& name);

// Whether a write to a file opened by name has failed in this process: what the run wrote is
// incomplete, and its exit status says so.
bool anyFileWriteFailed();

// Writes to the file, or to standard output when the stream has none. The C string's form needs
// no memory: the last words of a run that memory ran out for take it.
o_stream& operator<<(o_stream& stream, const char* text);
o_stream& operator<<(o_stream& stream, const kqString& text);

// The kind of a message, one bit each, and the two tokens that end a message.
enum MessageLevel : int {
    MSG_FAIL = 1,
    MSG_NOTE = 2,
    MSG_PERF = 4,
    MSG_PROCESS = 8,
    MSG_TRACE = 0x10,
    MSG_MEMORY = 0x20,
    MSG_DATA = 0x40,
    MSG_END = -10,       // restore the previous kind
    MSG_END_FLUSH = -11, // restore the previous kind and flush
};

// The kinds a stream writes; the named masks select growing sets.
enum OutputLevel : int {
    OUT_ERR = 1,
    OUT_WARN = 3,
    OUT_PERF = 7,
    OUT_INFO = 0xF,
    OUT_TRACE = 0x17,
    OUT_MEMORY = 0x27,
    OUT_DATA = 0x47,
};

// The output files of a stream. Only the files its own addStream opened belong to it; any other
// entry (the console, a file lent by another stream) is left to its owner. A path is open once
// per process: lists that add the same path hold one file, which the last holder closes. A file
// whose writes fail is reported once and stays in the list.
class kqFileList : public kqList<o_stream*> {
public:
    kqFileList() = default;
    ~kqFileList() override;

    // Opens the name, taken as given, for writing (appending when asked) and adds the file, or
    // adds the file already open under that name in its first mode; false, with the failure
    // reported and the list unchanged, when it does not open.
    bool addStream(kqString name, bool append);
    // As addStream, but the file keeps its content (kIosKeepContent) and is not written to yet:
    // files opened together change nothing until each has opened. Then commitKept empties those
    // to be written from their start and writes to them from now on, or withdrawOwn takes them
    // all back.
    bool addKeptStream(kqString name, bool append);
    // Allocates nothing: a shortage cannot stop it between one file and the next.
    void commitKept();
    // Lets go of the files this list opened as releaseOwn does, and removes each that its open
    // made once no other list holds it.
    void withdrawOwn();
    // Ends the line of every file whose last text left it open; allocates nothing.
    void endOpenLines();
    // Writes the text to every file, each in one write.
    void writeWhole(const kqString& text);
    void flush();
    void close();
    // Lets go of the files this list opened, each taken out of the list first: a file no other
    // list holds is closed and deleted.
    void releaseOwn();

private:
    bool holds(const o_stream* stream) const;
    bool open(kqString name, bool append, int flags);
    // Lists a file as this list's own, in the write list given (this list, or keptStreams);
    // forget takes it out of every list of this one, where it stands.
    void hold(o_stream* stream, kqList<o_stream*>& writeList);
    void forget(const o_stream* stream);
    void release(bool withdraw);

    kqList<o_stream*> ownStreams;
    // Files opened with their content kept and not yet committed: at the commit each node moves
    // into the list, so that the commit needs no memory.
    kqList<o_stream*> keptStreams;
};

class kqOStream : public kqFileList {
public:
    int outLevel;                    // an OutputLevel mask
    int msgLevel;                    // the MessageLevel of the text being written
    kqList<MessageLevel> levelStack; // saved kinds, the most recent first

    explicit kqOStream(int outLevel = OUT_ERR, int msgLevel = MSG_PERF);
    ~kqOStream() override;

    void setMsgLevel(MessageLevel level);
    void restoreMsgLevel();
    // Whether a message of this kind is worth building: a numeric comparison with the output
    // level, not a bit test. When true the kind is made current; end it with endMessage().
    bool beginMessage(MessageLevel level);
    void endMessage();
    void endMessageFlush();
    void setOutLevel(OutputLevel level);
};

kqOStream& operator<<(kqOStream& stream, const kqString& text);
kqOStream& operator<<(kqOStream& stream, const char* text);
kqOStream& operator<<(kqOStream& stream, MessageLevel level);

// Writes a value through its text.
template <class T>
kqOStream& vnOutTpl(kqOStream& stream, T value) {
    kqString text;
    text << value;
    return stream << text;
}

template <>
inline kqOStream& vnOutTpl<unsigned>(kqOStream& stream, unsigned value) {
    return vnOutTpl<unsigned long long>(stream, value);
}

inline kqOStream& operator<<(kqOStream& stream, int value) {
    return vnOutTpl(stream, value);
}
inline kqOStream& operator<<(kqOStream& stream, unsigned value) {
    return vnOutTpl(stream, value);
}
// A character would otherwise be promoted and written as its code.
kqOStream& operator<<(kqOStream& stream, char c) = delete;

// The summary-table stream: its own type so that report objects can have their own operators.
class kqUStream : public kqOStream {
public:
    using kqOStream::kqOStream;

    // Writes the text's complete lines, each file getting them in one write; the text after the
    // last line end is held until its line is complete, so a row written in pieces reaches the
    // files whole.
    void writeRows(const kqString& text);
    // Whether a row was begun and waits for the rest of its line.
    bool rowBegun() const { return heldRow.length > 0; }

private:
    kqString heldRow;
};

// The process-wide streams, with those of kqcstream.h and kqdata.h, are defined in
// kqglobalstreams.cpp, in their start-up order.
extern kqOStream g_ostrm; // the console and its listing copies
extern kqUStream g_ustrm; // the summary table

// Closes the files every output stream opened, the tables' before the console's copies, so that
// a failure found as a file closes is reported to every console file still open; the console
// itself is flushed. Done before the exit status is taken: a failure still held in a buffer
// would show only at exit, too late for it. The streams then write to the console alone.
void closeOutputStreams();

// g_ostrm's output level for a scope; the level in force before comes back when it ends.
class kqOutLevelGuard {
public:
    explicit kqOutLevelGuard(OutputLevel level) : saved(g_ostrm.outLevel) {
        g_ostrm.setOutLevel(level);
    }
    ~kqOutLevelGuard() { g_ostrm.outLevel = saved; }
    kqOutLevelGuard(const kqOutLevelGuard&) = delete;
    kqOutLevelGuard& operator=(const kqOutLevelGuard&) = delete;

private:
    int saved;
};
// Standard input and output. They are never destroyed, so that whatever runs at exit can
// still read the console and write to it; nothing closes the process's standard streams.
extern i_stream& c_in;
extern o_stream& c_out;
