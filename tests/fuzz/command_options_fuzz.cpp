// Whole command lines of arbitrary keys and arguments, read as a run reads them: the input's
// first line is the program's .cfg line, the rest the response file "r" (spliced by -@r), so
// every option handler sees the fuzzer's arguments. Every key read is echoed with its argument,
// in order; a run that stops ends its console text with a FATAL FAIL line and has changed no
// file, created none and removed none.
#include "console.h"
#include "fake_session.h"
#include "fuzz_input.h"

#include "capture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kFatalLines[] = {"FATAL FAIL: can't open output file for writing\n",
                                   "FATAL FAIL: can't open ini-file for writing\n"};

// Paths stay inside the fuzz directory: no separator survives, so an argument can climb at
// most the two levels of ".." that the run directory has below the fuzz directory's root.
std::string withoutSeparators(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = '-';
    return text;
}

const fs::path& fuzzRoot() {
    static const fs::path root =
        fs::temp_directory_path() / ("veltrum-fuzz-" + std::to_string(getpid()) + "-options");
    return root;
}

fs::path runDir() {
    return fuzzRoot() / "up" / "run";
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every regular file below the root with its bytes.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fuzzRoot()))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = {std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
        }
    return files;
}

// A fresh run directory holding the key sources and earlier output a stopped run must keep.
void prepare(const std::string& text) {
    fs::remove_all(fuzzRoot());
    fs::create_directories(runDir());
    const size_t lineEnd = text.find('\n');
    writeFile(runDir() / "prog.cfg", text.substr(0, lineEnd));
    writeFile(runDir() / "r", lineEnd == std::string::npos ? "" : text.substr(lineEnd + 1));
    writeFile(runDir() / "prog.txt", "an earlier console copy\n");
    writeFile(runDir() / "prog.ini", "[Veltrum]\nVectorLength=32\n");
    writeFile(fuzzRoot() / "up" / "prog.csv", "an earlier table\n");
}

bool endsWithFatalLine(const std::string& console) {
    for (const std::string fatal : kFatalLines)
        if (console.size() >= fatal.size() &&
            console.compare(console.size() - fatal.size(), fatal.size(), fatal) == 0)
            return true;
    return false;
}

// Each key the run applied has its echo line, "-<key><argument>: ", in the order applied.
void requireEchoed(const std::string& console) {
    size_t from = 0;
    for (const kqCommandKey& key : *kqSession::pCmdList) {
        const std::string line = std::string("-") + key.key + key.arg.data + ": ";
        from = console.find(line, from);
        require(from != std::string::npos);
        from += line.size();
    }
}

// The current directory for one parse; the fuzzer's own files stay where it was started.
class InRunDir {
public:
    InRunDir() : saved(fs::current_path()) { fs::current_path(runDir()); }
    ~InRunDir() { fs::current_path(saved); }
    InRunDir(const InRunDir&) = delete;
    InRunDir& operator=(const InRunDir&) = delete;

private:
    fs::path saved;
};

void parse() {
    const std::map<std::string, std::string> before = snapshot();
    const InRunDir here;
    SessionDirsGuard dirs{"", "", "prog"};
    ConsoleGuard console{OUT_ERR};
    FakeSession fake;
    char program[] = "prog";
    char* argv[] = {program, nullptr};
    bool parsed = false;
    const std::string text =
        captureStdout([&] { parsed = fake.session.parseCommandLine(1, argv); });
    requireEchoed(text);
    if (!parsed) {
        require(endsWithFatalLine(text));
        require(snapshot() == before);
    }
    g_istrm.deleteIniFile();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepare(withoutSeparators(std::string(reinterpret_cast<const char*>(data), size)));
    parse();
    fs::remove_all(fuzzRoot());
    return 0;
}
