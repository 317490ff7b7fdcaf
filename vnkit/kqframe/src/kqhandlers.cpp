/*
 * Pairs each command-line key with two functions: an info function that builds the key's echo text
 * from its argument, and an apply function that changes the session or a run-wide setting. Many
 * infos swap their text for the session's exit text when an exit key makes the key pointless; they
 * do this through exitOr, openedOr or their own level checks. Shared helpers parse the argument
 * forms several keys use: positive numbers, letter masks, and patterns led by a marker character.
 * The kqKeyOps constants at the end bind each pair under the key's name for the option table.
 */
#include "kqhandlers.h"

#include "kq.h"
#include "kqcmdline.h"
#include "kqcond.h"
#include "kqcpufeatures.h"
#include "kqcstream.h"
#include "kqctrl87.h"
#include "kqdata.h"
#include "kqlibstart.h"
#include "kqstream.h"
#include "kqtest.h"
#include "kqtestlist.h"
#include "kqtool.h"

#include <initializer_list>

// A handler's echo with exit level n is the exit text once isExit(n): the key is pointless, yet
// its apply still runs. Every apply takes its argument as the echo did.
namespace {

// The unmasking -W asks for: the x87 precision exception and its SSE counterpart stay masked
// (the inexact result is raised by nearly every operation), every other exception is unmasked.
constexpr unsigned kX87UnmaskedDefaults = 0x20;
constexpr unsigned kSseUnmaskedDefaults = 0x1000;

// Priority values of kqTool::m_priority.
constexpr int kPriorityHigh = 1;
constexpr int kPriorityNormal = 2;
constexpr int kPriorityLow = 3;

// Gives '\0' for an empty argument, so switches on it fall to their default and comparisons with a
// marker letter fail.
char first(const kqString& arg) {
    return arg.length > 0 ? arg.data[0] : '\0';
}

// Searches the whole argument, so a letter counts wherever it stands and however often it repeats.
bool has(const kqString& arg, char c) {
    return arg.find(c) != kqString::npos;
}

// Appends the parts in order; the echo texts are built this way from fixed words and the argument.
kqString join(std::initializer_list<kqString> parts) {
    kqString text;
    for (const kqString& part : parts)
        text << part;
    return text;
}

// Decimal, or hex after "0x"; the leading number of a longer text counts. 0 for no number, a
// value outside int, or one not above 0: the text class leaves the target as it was.
int positive(kqString arg) {
    // Examples under the rule above: "0x10" gives 16, "12ms" gives 12, while "-3", "0" and "abc"
    // all give 0.
    int value = 0;
    value << arg;
    // The argument is a copy, so the error flag the parse leaves on it stays local to this call.
    return arg.error || value <= 0 ? 0 : value;
}

// Keys pass the level that makes them pointless: most pass kExitList, while -H, -s and the pattern
// keys pass kExitHelp because they still shape a listing.
kqString exitOr(int level, const kqString& text) {
    return kqSession::isExit(level) ? kqSession::getExitInfo() : text;
}

// False when no command list is set, so -q+ and -Q then echo as ignored, and Q_apply does nothing.
bool cmdKey(char key) {
    return kqSession::pCmdList != nullptr && kqSession::pCmdList->isKey(key);
}

// -B
kqString B_info(kqString) {
    return exitOr(kqSession::kExitList, "batch mode");
}
void B_apply(kqString, kqSession* session) {
    session->setBatMode(true);
}

// -A: the letters T, P and M anywhere; none of them asks everything.
int askBits(const kqString& arg) {
    // For example, -ATM sets kAskTiming and kAskMisalign, while a bare -A or -Ax sets kAskAll.
    const int bits = (has(arg, 'T') ? kqSession::kAskTiming : 0) |
                     (has(arg, 'P') ? kqSession::kAskParams : 0) |
                     (has(arg, 'M') ? kqSession::kAskMisalign : 0);
    return bits == 0 ? kqSession::kAskAll : bits;
}
// Picks one group per set bit among the low four, in bit order. Every entry starts with ", ", and
// substr(1) drops only the first comma. With bits 0 and 2 set, the list ", timing method, data
// misalignment" becomes "ask timing method, data misalignment from console".
kqString A_info(kqString arg) {
    static const char* const kGroups[] = {", timing method", ", common parameters",
                                          ", data misalignment", ", each test parameters"};
    const int bits = askBits(arg);
    kqString list;
    for (int bit = 0; bit < 4; ++bit)
        if (bits & (1 << bit))
            list << kGroups[bit];
    return exitOr(kqSession::kExitList, join({"ask", list.substr(1), " from console"}));
}
void A_apply(kqString arg, kqSession* session) {
    session->addAskMode(askBits(arg));
}

// -d: a name before the first '='; the value is everything after it.
bool dataAccepted(const kqString& arg) {
    // "x=1" and "x=" are accepted. "=1" and " =1" are refused because the name is empty after
    // trimming, and "x" is refused for lacking '='.
    const int eq = arg.find('=');
    if (eq == kqString::npos)
        return false;
    kqString name = arg.substr(0, eq);
    name.trim();
    return name.length > 0;
}
// The exit check comes first, so an empty or malformed argument still echoes the exit text under a
// list exit.
kqString d_info(kqString arg) {
    if (kqSession::isExit(kqSession::kExitList))
        return kqSession::getExitInfo();
    if (arg.length == 0)
        return "ignored: empty data argument";
    if (!dataAccepted(arg))
        return "ignored: incorrect data format";
    return join({"set KQ parameter ", arg});
}
// The check is repeated here because the apply runs whatever the echo said. The whole argument,
// name and value, is handed to the parameter input stream.
void d_apply(kqString arg, kqSession*) {
    if (dataAccepted(arg))
        g_istrm.data.set(arg);
}

// -i, -I
kqString i_info(kqString arg) {
    return exitOr(kqSession::kExitList, join({"read from ", kqSession::genInPath(arg, extIni)}));
}
void i_apply(kqString arg, kqSession* session) {
    // false marks the ini file as read only; -I passes true for the same path.
    session->setIniMode(kqSession::genInPath(arg, extIni), false);
}
// The echo of a file key that an exit key keeps from opening its file: it names the exit key as
// the exit level would if no exit key stood in a response file, where that level counts none.
kqString keptClosedInfo() {
    return kqSession::exitInfoOf(kqSession::allKeysExitLevel());
}
// -I writes the ini file back only in a run that measures: any exit key keeps it closed.
kqString I_info(kqString arg) {
    // Compares against kExitNone rather than calling isExit, so any exit key at any level,
    // wherever it stands, turns the echo into the exit text.
    if (kqSession::allKeysExitLevel() != kqSession::kExitNone)
        return keptClosedInfo();
    return join({"write KQ parameters to ", kqSession::genInPath(arg, extIni), " and exit"});
}
// Records the name with writing on even when an exit key keeps the file closed. The file-use check
// then counts the file as written.
void I_apply(kqString arg, kqSession* session) {
    session->setIniMode(kqSession::genInPath(arg, extIni), true);
}

// -P
kqString P_info(kqString) {
    return exitOr(kqSession::kExitList, "read tested function names from ini-file if any");
}
void P_apply(kqString, kqSession*) {
    kqTest::m_pressing = true;
}

// The output keys open nothing under help or the version, wherever those keys stand
// (addOutputFile), and say so.
kqString openedOr(const kqString& text) {
    // Wraps exitOr in the keys that use both, so help or the version outranks a list exit in the
    // echo.
    return kqSession::asksHelpOrVersion() ? keptClosedInfo() : text;
}
kqString o_info(kqString arg) {
    return openedOr(join({"write console output to ", kqSession::genOutPath(arg, extOut)}));
}
// The last argument is false for -o and true for -O, matching the echo's "write" and "add"; -r/-R
// and -u/-U follow the same pattern.
void o_apply(kqString arg, kqSession* session) {
    session->addOutputFile(g_ostrm, kqSession::genOutPath(arg, extOut), false);
}
kqString O_info(kqString arg) {
    return openedOr(join({"add console output to ", kqSession::genOutPath(arg, extOut)}));
}
void O_apply(kqString arg, kqSession* session) {
    session->addOutputFile(g_ostrm, kqSession::genOutPath(arg, extOut), true);
}

// -L: the masks of every letter ORed, case-sensitively.
int levelMask(const kqString& arg) {
    // Letters are case-sensitive: "EW" gives OUT_ERR | OUT_WARN, while "ew" gives 0 and the key
    // echoes as ignored.
    static const struct {
        char letter;
        int mask;
    } kLetters[] = {{'E', OUT_ERR},   {'W', OUT_WARN},   {'P', OUT_PERF}, {'I', OUT_INFO},
                    {'T', OUT_TRACE}, {'M', OUT_MEMORY}, {'D', OUT_DATA}};
    int mask = 0;
    for (const auto& letter : kLetters)
        if (has(arg, letter.letter))
            mask |= letter.mask;
    return mask;
}
// Entries are picked by bit position 0 to 6 of the mask; only entry 0 lacks a leading comma.
kqString L_info(kqString arg) {
    static const char* const kKinds[] = {"fails",
                                         ",notes",
                                         ",performance results",
                                         ",measurement process",
                                         ",tracing info",
                                         ",memory info",
                                         ",data info"};
    const int mask = levelMask(arg);
    if (mask == 0)
        return exitOr(kqSession::kExitList, "ignored: incorrect level of console output");
    kqString text("write ");
    for (int bit = 0; bit < 7; ++bit)
        if (mask & (1 << bit))
            text << kKinds[bit];
    return exitOr(kqSession::kExitList, join({text, " to console"}));
}
void L_apply(kqString arg, kqSession* session) {
    // A zero mask adds nothing. Otherwise the mask is added to the session's, so several -L keys
    // accumulate their letters.
    if (const int mask = levelMask(arg))
        session->addLevelMode(mask);
}

// -J, -c, -j, -N: a whole number above 0.
kqString numberInfo(const kqString& arg, const char* head, const char* tail, const char* bad) {
    // Echoes the argument as typed, not the parsed value: -J0x10 echoes "(0x10)" while the loop
    // count becomes 16.
    return positive(arg) > 0 ? join({head, arg, tail}) : kqString(bad);
}
// A zero result leaves the target unchanged, so a bad argument keeps the default or an earlier
// key's value, and a later valid key overwrites it.
void setPositive(const kqString& arg, int& target) {
    if (const int value = positive(arg))
        target = value;
}
kqString J_info(kqString arg) {
    return numberInfo(arg, "set the number of external measurement loops to (", ")",
                      "ignored: incorrect number of external loops");
}
void J_apply(kqString arg, kqSession*) {
    setPositive(arg, kqTool::m_numExtLoops);
}
kqString c_info(kqString arg) {
    return numberInfo(arg, "set measurement loop to (", ") milliseconds",
                      "ignored: incorrect number of milliseconds");
}
void c_apply(kqString arg, kqSession*) {
    setPositive(arg, kqTool::m_numMilliseconds);
}
kqString j_info(kqString arg) {
    return numberInfo(arg, "set minimun number of measurement loops to (", ")",
                      "ignored: incorrect number of loops");
}
void j_apply(kqString arg, kqSession*) {
    setPositive(arg, kqTool::m_minNumLoops);
}
kqString N_info(kqString arg) {
    return numberInfo(arg, "call zepSetNumThreads(", ")", "ignored: incorrect number of threads");
}
void N_apply(kqString arg, kqSession*) {
    setPositive(arg, s_numThreads);
}

// -r, -R
kqString r_info(kqString arg) {
    return openedOr(
        join({"write performance result table to ", kqSession::genOutPath(arg, extCsv)}));
}
void r_apply(kqString arg, kqSession* session) {
    session->addOutputFile(g_cstrm, kqSession::genOutPath(arg, extCsv), false);
}
kqString R_info(kqString arg) {
    return openedOr(join({"add performance result table to ", kqSession::genOutPath(arg, extCsv)}));
}
void R_apply(kqString arg, kqSession* session) {
    session->addOutputFile(g_cstrm, kqSession::genOutPath(arg, extCsv), true);
}

// -q: '+' puts the name lines into the result tables, anything else names their own table.
kqString q_info(kqString arg) {
    // Without a leading '+', the argument names a file, as with -r. With '+', only the first
    // character matters, and the rest of the argument is ignored by both info and apply.
    if (first(arg) != '+')
        return openedOr(
            exitOr(kqSession::kExitList, join({"write function parameter name lines to ",
                                               kqSession::genOutPath(arg, extName)})));
    if (kqSession::isExit(kqSession::kExitList))
        return kqSession::getExitInfo();
    // Looks in the command list rather than at applied keys, so an -r standing after -q still
    // counts.
    if (cmdKey('r') || cmdKey('R'))
        return "add function parameter name lines to csv files defined by -r & -R keys";
    return "ignored because -r or -R options are not present in command line";
}
void q_apply(kqString arg, kqSession* session) {
    if (first(arg) == '+') {
        kqSession::m_nameMode |= kqSession::kNamesInResults;
        return;
    }
    kqSession::m_nameMode |= kqSession::kNameTable;
    session->addOutputFile(g_qstrm, kqSession::genOutPath(arg, extName), false);
}
kqString Q_info(kqString) {
    return exitOr(kqSession::kExitList,
                  cmdKey('q')
                      ? "exit after function parameter name table creation and don't run tests"
                      : "ignored because -q option is not present in command line");
}
void Q_apply(kqString, kqSession*) {
    // Mirrors Q_info: without -q in the command list, -Q sets nothing.
    if (cmdKey('q'))
        kqSession::m_nameExit = true;
}

// -u, -U
kqString u_info(kqString arg) {
    return openedOr(exitOr(kqSession::kExitList,
                           join({"write summary table to ", kqSession::genOutPath(arg, extSum)})));
}
void u_apply(kqString arg, kqSession* session) {
    session->addOutputFile(g_ustrm, kqSession::genOutPath(arg, extSum), false);
}
kqString U_info(kqString arg) {
    return openedOr(exitOr(kqSession::kExitList,
                           join({"add summary table to ", kqSession::genOutPath(arg, extSum)})));
}
void U_apply(kqString arg, kqSession* session) {
    session->addOutputFile(g_ustrm, kqSession::genOutPath(arg, extSum), true);
}

// -g
kqString g_info(kqString arg) {
    return join({"create file ", kqSession::genOutPath(arg, extSgl), " at the end of KQ work"});
}
void g_apply(kqString arg, kqSession* session) {
    // The raw argument goes to the session, while the echo shows the path genOutPath forms from
    // it.
    session->setSglName(arg);
}

// -n, -p, -l are taken from the command list before the keys are applied.
kqString n_info(kqString arg) {
    if (arg.length == 0)
        return "ignored: empty default name";
    return join({"name ini-file and output files as ", arg, ".<proper-ext>"});
}
kqString p_info(kqString arg) {
    if (arg.length == 0)
        return "ignored: empty directory name";
    return join({"open test data files & ini-file in ", kqSession::genDirName(arg)});
}
kqString l_info(kqString arg) {
    if (arg.length == 0)
        return "ignored: empty directory name";
    return join({"open output files in ", kqSession::genDirName(arg)});
}
// The three keys already acted when they were taken from the command list, so applying them again
// does nothing.
void taken_apply(kqString, kqSession*) {}

// -f, -t, -m: a marker '+', '-' or '=' first, then the pattern.
enum Marker { kPlain, kAnd, kNot, kEqual };

// The enum order matters because Marker values index PatternTexts. "+abc" gives kAnd with pattern
// "abc", and "abc" gives kPlain with "abc".
Marker markerOf(const kqString& arg) {
    switch (first(arg)) {
    case '+':
        return kAnd;
    case '-':
        return kNot;
    case '=':
        return kEqual;
    default:
        return kPlain;
    }
}

kqString patternOf(const kqString& arg) {
    return markerOf(arg) == kPlain ? arg : arg.substr(1);
}

// before and after are indexed by Marker, so entries follow the order kPlain, kAnd, kNot, kEqual.
struct PatternTexts {
    const char* before[4]; // by Marker
    const char* after[4];
    const char* empty;
};

kqString patternInfo(const kqString& arg, const PatternTexts& texts) {
    // Only the help level overrides this echo. Under -e, listTests filters by the session's
    // conditions, so pattern keys still matter under a list exit.
    if (kqSession::isExit(kqSession::kExitHelp))
        return kqSession::getExitInfo();
    const kqString pattern = patternOf(arg);
    // A lone marker such as "-" leaves an empty pattern: it echoes as ignored, and patternApply
    // adds no condition.
    if (pattern.length == 0)
        return texts.empty;
    const Marker marker = markerOf(arg);
    return join({texts.before[marker], pattern, texts.after[marker]});
}

// Kind chooses which name a condition tests: function, test or source. The marker chooses the
// condition class.
template <int Kind>
RunCondition* newCondition(Marker marker, const kqString& pattern) {
    switch (marker) {
    case kAnd:
        return new RunConditionAnd<Kind>(pattern);
    case kNot:
        return new RunConditionNot<Kind>(pattern);
    case kEqual:
        return new RunConditionEqual<Kind>(pattern);
    default:
        return new RunConditionPlain<Kind>(pattern);
    }
}

template <int Kind>
void patternApply(kqString arg, kqSession* session) {
    const kqString pattern = patternOf(arg);
    if (pattern.length > 0)
        session->addCondition(newCondition<Kind>(markerOf(arg), pattern));
}

// Entry i of before and after wraps the pattern for Marker i: -f-abc echoes "don't test functions
// containing 'abc'".
constexpr PatternTexts kFunctionTexts = {
    {"test functions containing '", "don't test functions without '",
     "don't test functions containing '", "test function equal to '"},
    {"'", "' in the name", "'", "'"},
    "ignored: empty function pattern"};
constexpr PatternTexts kTestTexts = {{"run tests containing '",
                                      "don't run tests which doesn't contain '",
                                      "don't run tests containing '", "run test equal to '"},
                                     {"'", "'", "'", "'"},
                                     "ignored: empty test pattern"};
constexpr PatternTexts kSourceTexts = {
    {"run tests from file containing '", "don't run tests from file which doesn't contain '",
     "don't run tests from file containing '", "run test equal from file with exact name '"},
    {"' in file name", "' in file name", "' in file name", "'"},
    "ignored: empty file pattern"};

kqString f_info(kqString arg) {
    return patternInfo(arg, kFunctionTexts);
}
kqString t_info(kqString arg) {
    return patternInfo(arg, kTestTexts);
}
kqString m_info(kqString arg) {
    return patternInfo(arg, kSourceTexts);
}

// -k: only a first 'o' gives or.
kqString k_info(kqString arg) {
    // Case-sensitive: -kor and -ko give OR, while -kO, -kand or an empty argument give AND.
    return first(arg) == 'o'
               ? "keys composition: -f<conditions> OR -t<conditions> OR -m<conditiosn>"
               : "keys composition: -f<conditions> AND -t<conditions> AND -m<conditions>";
}
void k_apply(kqString arg, kqSession* session) {
    session->logicCondition(first(arg) == 'o' ? kqConditions::kLogicOr : kqConditions::kLogicAnd);
}

// -F
kqString F_info(kqString arg) {
    return exitOr(kqSession::kExitList, join({"start testing from ", arg, " function"}));
}
void F_apply(kqString arg, kqSession*) {
    // Stored as typed, with no check.
    kqTestList::m_startFunc = arg;
}

// -Y: the first letter, upper case only.
int priorityOf(const kqString& arg) {
    // 0 marks a letter outside L, N and H, so -Ylow gives 0 because 'l' is lower case. Results 1
    // to 3 index kNames in Y_info, whose entry 0 is never used.
    switch (first(arg)) {
    case 'L':
        return kPriorityLow;
    case 'N':
        return kPriorityNormal;
    case 'H':
        return kPriorityHigh;
    default:
        return 0;
    }
}
kqString Y_info(kqString arg) {
    static const char* const kNames[] = {"", "high", "normal", "low"};
    const int priority = priorityOf(arg);
    return exitOr(kqSession::kExitList,
                  priority == 0 ? kqString("ignored: incorrect process priority value")
                                : join({"set ", kNames[priority], " process priority"}));
}
void Y_apply(kqString arg, kqSession*) {
    // A zero result leaves m_priority as it was, matching the "ignored" echo.
    if (const int priority = priorityOf(arg))
        kqTool::m_priority = priority;
}

// -H
kqString H_info(kqString arg) {
    // Only a leading 'O' selects hot functions only; any other argument, including none, echoes
    // the Interest column, and H_apply then sets m_hot to 1.
    return exitOr(kqSession::kExitHelp, first(arg) == 'O' ? "run tests for hot functions only"
                                                          : "add 'Interest' column to table file");
}
void H_apply(kqString arg, kqSession*) {
    kqTest::m_hot = first(arg) == 'O' ? kqTest::kHotOnly : 1;
}

// -W
kqString W_info(kqString) {
    // Has no exit check, so the echo always describes the unmasking.
    return "unmask floating-point exceptions";
}
void W_apply(kqString, kqSession*) {
    // Sets the flag and both control values together, the x87 one before the SSE one.
    is_W_flagUsed = true;
    g_ctrl87.setExceptionValue(kX87UnmaskedDefaults);
    g_ssx.setExceptionValue(kSseUnmaskedDefaults);
}

// -T
kqString T_info(kqString arg) {
    // A zero mask marks text the feature parser refused. The echo shows the argument as typed, not
    // the parsed mask.
    if (kqCpuFeatures::cpuFeatures(arg) == 0)
        return "ignored: incorrect CPU features";
    return join({"call zepSetCpuFeatures ( Zep64u ", arg, " )"});
}
void T_apply(kqString arg, kqSession*) {
    // A refused argument leaves s_cpuFeature unchanged.
    if (const unsigned long long mask = kqCpuFeatures::cpuFeatures(arg))
        s_cpuFeature = mask;
}

// -S, -C: hidden keys for developers.
kqString S_info(kqString) {
    return exitOr(kqSession::kExitList, "include to measurement data set & use time");
}
void S_apply(kqString, kqSession*) {
    g_tool.setUse = true;
}
kqString C_info(kqString) {
    return exitOr(kqSession::kExitList,
                  "test data size will be in cache and out of cache if that is supported by test");
}
void C_apply(kqString, kqSession*) {
    kqTest::m_cache = true;
}

// -s
kqString s_info(kqString arg) {
    // Only a leading '-' turns sorting off; setQuickMode receives true exactly when the echo says
    // "don't sort".
    return exitOr(kqSession::kExitHelp,
                  first(arg) == '-' ? "don't sort functions" : "sort functions");
}
void s_apply(kqString arg, kqSession* session) {
    session->setQuickMode(first(arg) == '-');
}

// -e: pointless only under -h or -?, which decide before it.
int enumModeOf(const kqString& arg) {
    // Only the exact texts "+" and "-" count, so "+x" gives 0. Adding one gives the kListings
    // index: "-" gives 0, an empty or other argument gives 1, and "+" gives 2.
    if (arg == "+")
        return 1;
    return arg == "-" ? -1 : 0;
}
kqString e_info(kqString arg) {
    static const char* const kListings[] = {"enumerate not applied library functions and exit",
                                            "enumerate tested functions and exit",
                                            ("enumerate applied and not applied library functions "
                                             "and exit")};
    // Tests the level for equality with kExitHelp rather than calling isExit as the other keys do.
    if (kqSession::m_exitLevel == kqSession::kExitHelp)
        return kqSession::getExitInfo();
    return kListings[enumModeOf(arg) + 1];
}
void e_apply(kqString arg, kqSession* session) {
    session->setEnumMode(enumModeOf(arg));
}

// -v
kqString v_info(kqString) {
    return "type the version number of the Veltrum and exit";
}
void v_apply(kqString, kqSession*) {
    s_version = true;
}

// -h, -?: the first character of the argument names a key, or repeats the help key.
kqString helpInfo(const kqString& arg, char self, const char* withHidden) {
    // -h echoes short help, -hh extended help, and -hd extended help for -d. For -?, the same
    // texts also mention hidden keys.
    if (arg.length == 0)
        return join({"type short help", withHidden, " and exit"});
    if (first(arg) == self)
        return join({"type extended help", withHidden, " and exit"});
    kqString text("type extended help for -");
    text << first(arg) << " key and exit";
    return text;
}
// hide is true for -h and false for -?. With the stored letter, kqSession::hint picks a screen:
// -hh gives the full screen, while -h? shows the description of the '?' key, matching its echo.
void helpApply(const kqString& arg, bool hide) {
    s_hintHide = hide;
    // An empty argument stores kShortHelp, which hint turns into the short screen.
    s_hintArg = arg.length > 0 ? first(arg) : kShortHelp;
}
kqString h_info(kqString arg) {
    return helpInfo(arg, 'h', "");
}
void h_apply(kqString arg, kqSession*) {
    helpApply(arg, true);
}
kqString hq_info(kqString arg) {
    return helpInfo(arg, '?', " with hidden keys");
}
void hq_apply(kqString arg, kqSession*) {
    helpApply(arg, false);
}

} // namespace

namespace kqKeyOps {

// n, p and l share the do-nothing taken_apply, and f, t and m share patternApply, instantiated for
// the name each one tests.
const kqKeyOperations B{B_info, B_apply};
const kqKeyOperations A{A_info, A_apply};
const kqKeyOperations d{d_info, d_apply};
const kqKeyOperations i{i_info, i_apply};
const kqKeyOperations I{I_info, I_apply};
const kqKeyOperations P{P_info, P_apply};
const kqKeyOperations o{o_info, o_apply};
const kqKeyOperations O{O_info, O_apply};
const kqKeyOperations L{L_info, L_apply};
const kqKeyOperations J{J_info, J_apply};
const kqKeyOperations r{r_info, r_apply};
const kqKeyOperations R{R_info, R_apply};
const kqKeyOperations q{q_info, q_apply};
const kqKeyOperations Q{Q_info, Q_apply};
const kqKeyOperations u{u_info, u_apply};
const kqKeyOperations U{U_info, U_apply};
const kqKeyOperations g{g_info, g_apply};
const kqKeyOperations n{n_info, taken_apply};
const kqKeyOperations p{p_info, taken_apply};
const kqKeyOperations l{l_info, taken_apply};
const kqKeyOperations f{f_info, patternApply<RunCondition::kNameFunction>};
const kqKeyOperations t{t_info, patternApply<RunCondition::kNameTest>};
const kqKeyOperations m{m_info, patternApply<RunCondition::kNameSource>};
const kqKeyOperations k{k_info, k_apply};
const kqKeyOperations F{F_info, F_apply};
const kqKeyOperations Y{Y_info, Y_apply};
const kqKeyOperations H{H_info, H_apply};
const kqKeyOperations W{W_info, W_apply};
const kqKeyOperations T{T_info, T_apply};
const kqKeyOperations N{N_info, N_apply};
const kqKeyOperations S{S_info, S_apply};
const kqKeyOperations C{C_info, C_apply};
const kqKeyOperations s{s_info, s_apply};
const kqKeyOperations e{e_info, e_apply};
const kqKeyOperations v{v_info, v_apply};
const kqKeyOperations h{h_info, h_apply};
const kqKeyOperations c{c_info, c_apply};
const kqKeyOperations j{j_info, j_apply};
const kqKeyOperations hq{hq_info, hq_apply};

} // namespace kqKeyOps
