#pragma once
// kqSession, the object that runs the harness: its run settings, the process-wide directories
// and default file title every file name is built from (its base kqSessionPaths, kqpath.h), what
// becomes of the parameter-name lines (its base kqNameLines, kqnamelines.h), and the exit level
// that a listing, help or version key sets. A session class registered in its place may replace
// any of the virtual operations.
//
// Its members are defined in the files of what they do: kq.cpp the settings the keys set and
// the output files waiting to open; kqoption.cpp the option table (building it, looking a key
// up, the session's end, which deletes it); kqcmdsource.cpp the command-line sources, the echo
// and the opening of the run's files; kqfileuse.cpp the check of the files the keys name;
// kqhelp.cpp the help screens and the test listing; kqcommondata.cpp the console readers of
// the common data; kqtitles.cpp the CSV column titles, header, footer and signal file; kqrun.cpp
// the run itself and its end.
#include "kqlist.h"
#include "kqnamelines.h"
#include "kqpath.h"
#include "kqstring.h"
#include "kqtextbuffer.h"

#include <memory>

class kqCommandList;
class kqConditions;
class kqFileList;
class i_stream;
class RunCondition;
struct kqOption;

// The default extensions of the file keys.
inline constexpr char extIni[] = ".ini";       // -i, -I
inline constexpr char extOut[] = ".txt";       // -o, -O
inline constexpr char extCsv[] = ".csv";       // -r, -R
inline constexpr char extName[] = "_name.csv"; // -q
inline constexpr char extSum[] = "_sum.csv";   // -u, -U
inline constexpr char extSgl[] = ".end";       // -g

inline constexpr char KQ_version[] = "2.0";

// What the run does after parsing when help or the version was asked for.
extern bool s_version; // -v
extern char s_hintArg; // 0 no help; 1 short help; else the first character of -h's or -?'s argument
// s_hintArg for -h or -? without an argument; -hh and -?? repeat their own key.
inline constexpr char kShortHelp = 1;
extern bool s_hintHide; // the help leaves the hidden keys out; true until -? asks for them

class kqSession : public kqSessionPaths, public kqNameLines {
public:
    // Exit levels: a run that will stop early. Not an order of strength: -h and -? decide
    // first, then -e, then -v, and isExit compares numerically.
    static constexpr int kExitNone = 0;
    static constexpr int kExitList = 1;    // -e
    static constexpr int kExitHelp = 2;    // -h or -?
    static constexpr int kExitVersion = 3; // -v
    static constexpr int kNoListing = 100; // enumMode without -e
    // Bits of askMode.
    static constexpr int kAskTiming = 1;
    static constexpr int kAskParams = 2;
    static constexpr int kAskMisalign = 4;
    static constexpr int kAskEachTest = 8;
    static constexpr int kAskAll = 15;
    static constexpr int kAskDefault = kAskTiming | kAskParams; // neither -A nor -B

    kqConditions* conditions = nullptr; // -f, -t, -m, -k; not owned: it lives until the end
    kqList<kqOption*> options;          // the option table in registration order; owned
    // What the console asks: bits 1 the timing method, 2 the common parameters, 4 the vector
    // alignment, 8 each test's own parameters.
    int askMode = 0;
    bool batMode = false;          // -B: no console input
    int levelMode = 1;             // -L: the console's level after the common data; errors only
    bool quickMode = false;        // -s-: the tests are not sorted
    int enumMode = kNoListing;     // -e: the listing mode, -1, 0 or 1
    bool fileUnopened = false;     // an output file or a response or .cfg file did not open or read
    bool fatalStop = false;        // the run stopped on a FATAL FAIL line: nothing was measured
    bool outOfMemoryShown = false; // the FATAL line of memory that ran out was written
    kqString iniName;              // the ini file's path, empty for none
    bool iniWrite = false;         // -I: the ini file is written back
    kqTextBuffer optionEcho;       // the command-line echo being built
    kqString sglName;              // the signal file's path, empty for none
    bool signalChecked = false;    // the check of the run's files has passed or refused sglName
    kqDate runDate;                // the run's start and end, kept for the signal file once the
                                   // tests are gone

    // A file key's file waiting to be opened.
    struct PendingFile {
        kqFileList* list;
        kqString path;
        bool append;
    };
    kqList<PendingFile> pendingFiles;

    static kqCommandList* pCmdList; // the command words of the run
    static int m_exitLevel;         // one of the kExit levels

    kqSession();
    // Deletes the option table's entries; the conditions stay.
    virtual ~kqSession();
    kqSession(const kqSession&) = delete;
    kqSession& operator=(const kqSession&) = delete;

    virtual void initSession();
    virtual int run(int argc, char** argv);
    virtual void funcTitleToCStream();
    virtual void parmsTitleToCStream();
    virtual void resultTitleToCStream();
    virtual void putTableTitle();
    virtual void putTableTitleLine();
    // Between parsing and the run; false stops the run. A hook for derived sessions.
    virtual bool startSession();
    virtual void updateOptions();
    // Reads the keys from one source, splices the response files in, echoes and applies every
    // key, checks the files they name together, then opens the ini file to be written back, the
    // output files and the ini file to read; false, after the echo and a fatal line, when a file
    // cannot be opened or is named twice, and after the fatal line alone when memory ran out
    // while the keys were taken; then no file was changed.
    virtual bool parseCommandLine(int argc, char** argv);
    virtual void listTests(int mode);
    virtual void hint(char ch, bool hide);
    virtual void hint_quick(bool hide);
    virtual void hint_full(bool hide);
    virtual void hint_descr(char ch);
    virtual void outputHeader();
    virtual void outputFooter();
    virtual void outputSignal();
    virtual void readCommonData();

    // The program once main has set the process up: the installed session, or a new one made
    // here, runs the command line, then the run ends (endRun); memory that runs out where
    // nothing else catches it ends the program through endOutOfMemory. The exit status.
    static int runProgram(int argc, char** argv);
    // What follows the run, once: the ini file written back under -I, every output file
    // flushed and closed, then the signal file, last, so that a waiting script finds every
    // other file whole. The exit status: 1 after a FATAL stop, 2 when a write to a file failed
    // (the signal file's own included), else 0.
    int endRun();
    // Memory that ran out where nothing else caught it ends the program as a FATAL stop: the
    // line "FATAL FAIL: " with the system's text for it, on a line of its own (once: a stop for
    // want of memory that runs out again on its way out has shown it), and the exit status 1. What
    // the run held is in no known state, so the ini file is not written back; the other files are
    // closed, and the installed session's signal file is written with the time of the stop as the
    // run's end, once the check of the run's files has passed its name.
    static int endOutOfMemory();

    // The version banner and the help; true when the run must stop.
    bool hintOutput();
    // The -e listing; true when the tests were listed.
    bool enumOutput();

    // Appends the key's echo line and applies it; a key the table lacks is only echoed.
    void applyOption(char key, kqString arg);
    // The first line of the program's .cfg file, looked for in the current directory, then in
    // the program's; false when neither exists. name is the file as opened.
    bool readCfgFile(kqString& line, kqString& name);

    // A file key's file or a response file did not open: the run stops after the echo.
    void unopenedFile();
    void setInDir(kqString dir);
    void setOutDir(kqString dir);
    // The argument, or the file title of the program when it is empty.
    void setDefName(kqString name);

    // The option table (kqoption.cpp).
    void initOption(char key, kqString help, kqString (*info)(kqString),
                    void (*apply)(kqString, kqSession*), kqString descr, bool hidden);
    // The first entry of the key, null when none has it.
    kqOption* getOption(char key);

    // What the key handlers set.
    void setBatMode(bool on);
    void addAskMode(int bits);
    void setIniMode(kqString path, bool write);
    void addLevelMode(int mask); // an OutputLevel mask, or several ORed
    void setSglName(kqString name);
    void addCondition(RunCondition* condition);
    void logicCondition(int logic); // kqConditions::kLogicAnd or kLogicOr
    void setEnumMode(int mode);
    void setQuickMode(bool on);

    // A file key's file, opened by openOutputFiles once every key was applied: a run that stops
    // on a bad key must change no file. A path that cannot be written is reported now and
    // marks the session. Under help or the version the file only takes its part in the check of
    // the run's files and is neither tried nor opened: that run stops before it writes
    // anything, and the last results stay as they are.
    void addOutputFile(kqFileList& list, kqString path, bool append);
    // Opens the files of the file keys in their order, none under help or the version; false
    // when one did not open, and then every file is as it was: those opened are closed
    // unemptied and those the opens made are removed.
    bool openOutputFiles();

    // The cells of the CSV title line: one function column and eight parameter columns. The
    // three-column function title and its parameter titles serve tests that write the function
    // name in three cells; nothing calls them yet.
    static void kqFuncTitleToCStream();
    static void kqParmsTitleToCStream();
    static void zpFuncTitleToCStream();
    static void zpParmsTitleToCStream();

    // The data of the whole run, before the tests: the probes select the common parameters
    // without asking anything, then the dialogues read them with the console shown at
    // performance level, and finally the console gets the -L level and, unless each test asks,
    // no input. Each reader gives its ask bit when its group was asked, else 0.
    void selectTestParameters();
    void beginCommonData();
    void endCommonData();
    int readTimingMethod();
    int readTestParameters();
    int readDataOffset();
    // A dialogue's title centred in a box of stars, three lines of 79 characters.
    static kqString getEnterTitle(kqString title);

    // Whether a key asks for help or the version, in a response file too: the run then stops
    // before the header whatever the exit level says.
    static bool asksHelpOrVersion();
    // The exit level the keys of a list give: -h or -? first, then -e, then -v.
    static int exitLevelOf(const kqCommandList& list);
    // The exit level of every key, those of response files too; m_exitLevel counts only the
    // keys outside them. A file key that opens nothing because of an exit key names it by this.
    static int allKeysExitLevel();
    static bool isExit(int level);
    // The echo text of a key that the exit level makes pointless.
    static kqString getExitInfo();
    // The same text for the given exit level.
    static kqString exitInfoOf(int level);

private:
    std::unique_ptr<kqCommandList> ownCmdList; // the words parseCommandLine read
    kqList<kqString> keyFiles; // the .cfg and response files the keys came from, as opened

    // Every file the run writes or reads is one file of one use: stream keys naming one file
    // share it under the first key's path; a file that another key also writes or reads, or
    // that the keys were read from (the .cfg file, a response file), and a signal file that
    // cannot be written, are reported and marked unopened (the signal file is then not
    // written). The files of keys that an exit key keeps from opening are checked
    // all the same, as the use their key names: -I's ini file as written back.
    void checkFileUses();
    void checkSignalFile();
    // A signal file of an earlier run would tell a waiting script that this run has ended.
    void removeOldSignal();
    // The signal file, last of the run's files; memory that does not let it be written is a
    // failed write.
    void writeSignal();

    bool runToHeader(int argc, char** argv);
    int measure();
    bool readFirstLine(i_stream& file, kqString& line);
    void takeKeySource(int argc, char** argv);
    void fixDirectories();
    void echoAndApply(const kqOption& option, kqString arg);
    // Applies every key and makes the echo whole; false, with no echo, when memory ran out.
    bool applyKeys(kqString& echo);
    bool finishParse(const kqString& echo, const char* fatal);
    // The ini file written back (when writeBack), then the output files; false, after the echo
    // and the fatal line, when one did not open, and then no file was changed.
    bool openRunFiles(bool writeBack, const kqString& echo);
    // The fatal line of memory that ran out, on standard output and the console's copies;
    // it needs no memory.
    static void reportOutOfMemory();
};
