/*
 * Builds the session's option list from a fixed table of command-line keys, each with a short help
 * line, an extended description and its info and apply operations from kqKeyOps, and finds options
 * by key. initSession resets the session's modes and appends one kqOption per table entry, in
 * table order. It skips -q and -Q when qKeys is off, and -T and -N when no library binding
 * answers. updateOptions then works on that list: it splices the processor feature labels into the
 * -T description and settles askMode from batMode. The destructor deletes every option in the
 * list.
 */
#include "kqoption.h"
#include "kq.h"
#include "kqcmdline.h"
#include "kqcond.h"
#include "kqcpufeatures.h"
#include "kqentrypoints.h"
#include "kqhandlers.h"
#include "kqreg.h"
#include "kqstream.h"

// The help and description texts of the keys are the program's own texts: users compare the
// console output, so they stay as they are, misspellings and odd spacing included.
namespace {

// Most help lines pad the key and its argument form to a fixed width before the '=', and each ends
// in a newline so the short help can print them one after another. Descriptions indent their
// continuation lines with spaces.
const char B_help[] = "-B               = batch mode (no console input)\n";
// The rule this text states is kept by updateOptions, which sets askMode to 0 whenever batMode is
// set, whatever -A keys were applied.
const char B_descr[] = "If both -B and -A key present in command line then -B key is performed\n";
const char A_help[] = "-A<Timing|Params|Misalign|All> = set detail level of the console input\n";
// When -B is absent and no -A key left askMode nonzero, updateOptions gives askMode the value
// kAskDefault.
const char A_descr[] =
    "Timing  : adjust timing method at the very beginning\nParams  : adjust common parameters for "
    "all tests at the very beginning\nMisalign: adjust memory misalignment at the very "
    "beginning\nAll     : adjust all above-listed and adjust test parameters\n          before "
    "each test running\nCertain parameter may be adjusted from console only if it is not defined\n "
    "   by -d key or in ini-file\nIf -A has no mode then -AAll mode is implemented\nIf several -A "
    "keys present in command line then all modes are combined\nIf both -A and -B key present in "
    "command line then -B key is performed\nIf neither of -A and -B key present in command line "
    "then\n    -ATimingParams is performed\n";
const char d_help[] = "-d<name>=<value> = set KQ parameter value\n";
const char d_descr[] =
    "Any parameter asked from console or written in ini-file may be set by -d key\nData set by -d "
    "option has the highest priority\n-d key may be used several times in command line\n";
const char i_help[] = "-i[<file-name>]  = read KQ parameters from ini-file\n";
const char i_descr[] =
    "Ini-file section [Veltrum] contains common parameters for all tests\nIni-file section "
    "[<func-name>] contains parameters for measurement of this function\nA parameter is read from "
    "ini-file only if it is not defined by -d key\nAt the same time this parameter will not be "
    "asked from console\nIf file-name is empty then default file path will be used:\n    "
    "<default-dir>/<default-name>.ini\n    <default-dir> : <exe-file-dir> or -p key argument if "
    "any\n    <default-name>: <exe-file-name-without-extention> or -n key argument if any\nIf "
    "several -i or -I keys present in command line then only the last key is valid\n";
const char I_help[] = "-I[<file-name>]  = write KQ parameters to ini-file and exit\n";
const char I_descr[] =
    "This key opens ini-file and put test parameters with default values\nIf the parameter is "
    "already present in ini-file then KQ doesn't overwrite it\nIni-file section [Veltrum] will "
    "contain common parameters for all tests\nIni-file section [<func-name>] will contain "
    "parameters for measurement of this function\nIf file-name is empty then default file path "
    "will be used:\n    <default-dir>/<default-name>.ini\n    <default-dir> : <exe-file-dir> or -p "
    "key argument if any\n    <default-name>: <exe-file-name-without-extention> or -n key argument "
    "if any\nIf several -i or -I keys present in command line then only the last key is valid\n";
const char P_help[] = "-P               = read tested function names from ini-file\n";
const char P_descr[] =
    "This key affects only if -i key is present in command line\nAll functions present in ini-file "
    "as section names will be measured\nOther functions will not be measured\n";
const char o_help[] = "-o[<file-name>]  = create txt-file and write console output\n";
const char o_descr[] = "If file-name is empty then default file path will be used:\n    "
                       "<default-dir>/<default-name>.txt\n    <default-dir> : <exe-file-dir> or -l "
                       "key argument if any\n    <default-name>: <exe-file-name-without-extention> "
                       "or -n key argument if any\nIf several -o keys present in command line then "
                       "all these files will be created\n    and filled\n";
const char O_help[] = "-O[<file-name>]  = add console output to txt-file\n";
const char O_descr[] =
    "If file-name is empty then default file path will be used:\n    "
    "<default-dir>/<default-name>.txt\n    <default-dir> : <exe-file-dir> or -l key argument if "
    "any\n    <default-name>: <exe-file-name-without-extention> or -n key argument if any\nIf "
    "several -O keys present in command line then all these files will be opened\n    and filled\n";
const char L_help[] =
    "-L<ERR|WARN|PERF|INFO|TRACE|DATA> = set detail level of the console output\n";
const char L_descr[] =
    "ERR  : output errors\nWARN : output errors & warnings\nPERF : output errors & warnings & "
    "performance for each parameter set\nINFO : output errors & warnings & performance for each "
    "parameter set &\n       detailed course of performance measurement\nTRACE: output errors & "
    "warnings & performance for each parameter set &\n       KQ function call tracing\nDATA : "
    "output errors & warnings & performance for each parameter set &\n       vectors data before "
    "and after zep function call\nIf several -L keys present in command line then all modes are "
    "combined\n";
const char J_help[] = "-J[<min-loops>]  = number of external measurement loops\n";
const char J_descr[] =
    "This key defines the number of external measurement loops for the whole list of functions\n";
const char r_help[] = "-r[<file-name>]  = create csv-file and write KQ results\n";
const char r_descr[] =
    "This key creates table file for performance results\nIf file-name is empty then default file "
    "path will be used:\n    <default-dir>/<default-name>.csv\n    <default-dir> : <exe-file-dir> "
    "or -l key argument if any\n    <default-name>: <exe-file-name-without-extention> or -n key "
    "argument if any\nIf several -r keys present in command line then all these files will be "
    "created\n    and filled\n";
const char R_help[] = "-R[<file-name>]  = add KQ results to csv-file\n";
const char R_descr[] =
    "This key adds for performance results to table file\nIf file-name is empty then default file "
    "path will be used:\n    <default-dir>/<default-name>.csv\n    <default-dir> : <exe-file-dir> "
    "or -l key argument if any\n    <default-name>: <exe-file-name-without-extention> or -n key "
    "argument if any\nIf several -R keys present in command line then all these files will be "
    "opened\n    and filled\n";
const char q_help[] =
    "-q[<file-name>]  = create csv-file (*_name.csv is default) and write function parameter name "
    "lines\n-q+              = add function parameter name lines to KQ results table file\n";
const char q_descr[] =
    "If file-name is empty then default file path will be used:\n    "
    "<default-dir>/<default-name>_name.csv\n    <default-dir> : <exe-file-dir> or -l key argument "
    "if any\n    <default-name>: <exe-file-name-without-extention> or -n key argument if any\nIf "
    "several -q[<file-name>] keys present in command line then all these files\n    will be "
    "created and filled\n-q+ key affects only if -r or -R keys are present in command line\n";
// Like -q, this key reaches the option list only when qKeys is set; otherwise initSession skips it
// and getOption('Q') returns null.
const char Q_help[] = "-Q               = exit after function parameter name table creation\n";
const char Q_descr[] = "This key affects only if -q or -q+ keys are present in command line\n";
const char u_help[] = "-u[<file-name>]  = create csv-file and write summary table ('_sum' is added "
                      "to default title name)\n";
const char u_descr[] =
    "If file-name is empty then default file path will be used:\n    "
    "<default-dir>/<default-name>_sum.csv\n    <default-dir> : <exe-file-dir> or -l key argument "
    "if any\n    <default-name>: <exe-file-name-without-extention> or -n key argument if any\nIf "
    "several -u keys present in command line then all these files will be created\n    and "
    "filled\n";
const char U_help[] =
    "-U[<file-name>]  = add summary table to csv-file ('_sum' is added to default title name)\n";
const char U_descr[] =
    "If file-name is empty then default file path will be used:\n    "
    "<default-dir>/<default-name>_sum.csv\n    <default-dir> : <exe-file-dir> or -l key argument "
    "if any\n    <default-name>: <exe-file-name-without-extention> or -n key argument if any\nIf "
    "several -U keys present in command line then all these files will be opened\n    and filled\n";
const char g_help[] = "-g[<file-name>]  = create signal file at the end of the whole testing\n";
const char g_descr[] =
    "If file-name is empty then default file path will be used:\n    "
    "<default-dir>/<default-name>.end\n    <default-dir> : <exe-file-dir> or -l key argument if "
    "any\n    <default-name>: <exe-file-name-without-extention> or -n key argument if any\nIf "
    "several -g keys present in command line then only the last key is valid\n";
const char n_help[] = "-n<title-name>   = default title name for ini-file and output files\n";
const char n_descr[] = "This key sets default file name for input and output files defined by \n   "
                       " -i, -I, -o, -O, -r, -R, -u, -U, -g, -q keys\nIf several -n keys present "
                       "in command line then only the last key is valid\n";
const char p_help[] =
    "-p<dir-name>     = default directory for input files i.e. ini & test data files\n";
const char p_descr[] = "This key sets default file directory for input files defined by -i, -I "
                       "keys\n    and also for data files opened in a test by i_stream class\nIf "
                       "several -p keys present in command line then only the last key is valid\n";
const char l_help[] = "-l<dir-name>     = default directory for output files (listings)\n";
const char l_descr[] =
    "This key sets default file directory for output files defined by \n    -o, -O, -r, -R, -u, "
    "-U, -g, -q keys\nIf several -l keys present in command line then only the last key is valid\n";
const char f_help[] =
    "-f < or-pattern> = run tests for functions with pattern in name\n-f-<not-pattern> = don't run "
    "tests for functions with pattern in name\n-f+<and-pattern> = run only tests for functions "
    "with pattern in name\n-f=< eq-pattern> = run tests for function with this full name\n";
const char f_descr[] =
    "Several -f keys may present in command line.\nThe test will be run if function name meets "
    "following conditions:\n       it is equal to one of -f= arguments\n    OR\n       it contains "
    "one of -f arguments\n       AND\n       it contains all of -f+ arguments if any\n       AND\n "
    "      it doesn't contain any of -f- arguments\n";
const char t_help[] = "-t[-|+|=]<patrn> = run (don't run) tests with pattern in test name\n";
const char t_descr[] =
    "Several -t keys may present in command line.\nThe test will be run if its name meets "
    "following conditions:\n       it equals to one of -t= arguments\n    OR\n       it contains "
    "one of -t arguments\n       AND\n       it contains all of -t+ arguments if any\n       AND\n "
    "      it doesn't contain any of -t- arguments\n";
const char m_help[] =
    "-m[-|+|=]<patrn> = run (don't run) tests registered in file with pattern in file name\n";
const char m_descr[] =
    "Several -m keys may present in command line.\nIn order to run the test source file name has "
    "to meet following conditions:\n    It must be equal to one of -m= arguments\n    OR\n       "
    "It must contain one of -m arguments\n       AND\n       it must contain all of -m+ arguments "
    "if any\n       AND\n       it mustn't contain one of -m- arguments if any\n";
const char k_help[] = "-k<and|or>       = compose different keys (-f,-t,-m) by logical operation\n";
const char k_descr[] =
    "This key sets composition operation for -f, -t, -m conditions\n-kand key runs the test if\n   "
    "                 function name meets -f conditions\n                AND test name meets -t "
    "conditions\n                AND source file name meets -m conditions\n-kor key runs the test "
    "if\n                    function name meets -f conditions\n                 OR test name "
    "meets -t conditions\n                 OR source file name meets -m conditions\nIf no -k keys "
    "present in command line then -kand key is realized\nIf several -k keys present in command "
    "line then only the last key is valid\n";
const char F_help[] = "-F<func-name>    = start testing from function with func-name full name\n";
const char F_descr[] =
    "If several -F keys present in command line then only the last key is valid\n";
const char Y_help[] =
    "-Y<HIGH|NORMAL>  = set high or normal process prioritY (normal is default)\n";
const char Y_descr[] =
    "If several -Y keys present in command line then only the last key is valid\n";
const char H_help[] =
    "-H[ONLY]         = add 'Interest' column to table file [and run only hot tests]\n";
const char H_descr[] =
    "If both -H & -HO keys present in command line then only the last key is valid\n";
const char W_help[] = "-W= unmask floating-point exceptions\n";
const char W_descr[] = "This key is used for unmasking floating-point exceptions\n";
// -T and -N are listed only when libraryBound() holds at initSession time, so without a library
// binding neither key has help or an option.
const char T_help[] = "-T[<cpu-features>]   = call zepSetCpuFeatures( cpuFeatures )\n";
// The tab after the colon marks where updateOptions puts kqCpuFeatures::optimizedList(). The tab
// itself is dropped, and the text after it follows the list. Without the tab, the list would be
// appended at the end instead.
const char T_descr[] = "This key works only if you link zep*merged libraries\n    and include "
                       "<zepcore.h> before <zp.h> in your test file.\nTo run Tovak ZEP code "
                       "optimized for specific processor enter following {cpu-features}:\n\tIf "
                       "several -T keys present in command line then only the last key is valid\n";
const char N_help[] = "-N[<num-threads>]= call zepSetNumThreads( <num-threads> )\n";
const char N_descr[] =
    "This key works only if you link zep* libraries\n    and include <zepcore.h> before <zp.h> in "
    "your test file.\nIf several -N keys present in command line then only the last key is valid\n";
// The table marks this entry and -C as hidden. They are the only two entries with that flag.
const char S_help[] = "-SU              = measure functions with data set & use\n";
const char S_descr[] = "This option should be used to prove parallelize function advantage\nTest "
                       "does not show clear function performance\n";
const char C_help[] = "-C               = run tests with data in cache and out of cache (if that "
                      "is supported by test)\n";
const char C_descr[] = "This option should be used to clarify performance difference between "
                       "in-cache and out-of-cache data\nNot all tests support this option\n";
const char s_help[] = "-s[-]            = sort or don't sort functions (sort mode is default)\n";
const char s_descr[] =
    "If both -s & -s- keys present in command line then only the last key is valid\n";
// An empty description is kept rather than null, so every entry hands initOption a real text.
const char e_help[] = "-e               = enumerate tests and exit\n";
const char e_descr[] = "";
const char v_help[] = "-v               = type the version number of the Veltrum and exit\n";
const char v_descr[] = "";
// '@' has no operations in the table, so its option gets null info and apply pointers. It only
// carries help and description texts.
const char ha_help[] = "-@<file-name>    = read command line options from specified file\n";
const char ha_descr[] =
    "This key works as if command line is extended by the file content\n    where <new line> "
    "symbol is converted to <space symbol>.\nSeveral -@ keys may present in command line.\n";
const char h_help[] =
    "-h               = type short help and exit\n-hh              = type extended help and "
    "exit\n-h<key>          = type extended help for the key and exit\n";
const char h_descr[] = "If several -h present in command line then only the last key is valid\n";
const char c_help[] = "-c[<num-ms>]     = set min number of ms for 1 measurement\n";
const char c_descr[] =
    "This key defines the minimum number of milliseconds for 1 measurement point\n";
const char j_help[] = "-j[<min-loops>]  = minimal number of measurement loops\n";
const char j_descr[] =
    "This key defines the minimum number of measurement loops for 1 measurement point\n";
const char hq_descr[] =
    "-?               = type short help with hidden keys and exit\n-??              = type "
    "extended help with hidden keys and exit\n-?<key>          = type extended help for the key "
    "and exit\nIf several -? keys present in command line then only the last key is valid\n";

// The option table in help order: each key once, with its texts and its operations.
struct OptionEntry {
    // The character after '-'. getOption matches options by it, and each key appears once in the
    // table, so a lookup finds at most one entry.
    char key;
    const char* help;
    const char* descr;
    // Copied unchanged into the kqOption; only the 'S' and 'C' entries set it.
    bool hidden;
    // Dereferenced and copied by initSession. When null, the option gets a pair of null operations
    // instead.
    const kqKeyOperations* operations; // null for '@'
};

// The order here is the order of the option list, since initSession appends each kept entry in
// turn. That makes it the order in which options are walked.
constexpr OptionEntry kOptionTable[] = {
    {'B', B_help, B_descr, false, &kqKeyOps::B}, {'A', A_help, A_descr, false, &kqKeyOps::A},
    {'d', d_help, d_descr, false, &kqKeyOps::d}, {'i', i_help, i_descr, false, &kqKeyOps::i},
    {'I', I_help, I_descr, false, &kqKeyOps::I}, {'P', P_help, P_descr, false, &kqKeyOps::P},
    {'o', o_help, o_descr, false, &kqKeyOps::o}, {'O', O_help, O_descr, false, &kqKeyOps::O},
    {'L', L_help, L_descr, false, &kqKeyOps::L}, {'J', J_help, J_descr, false, &kqKeyOps::J},
    {'r', r_help, r_descr, false, &kqKeyOps::r}, {'R', R_help, R_descr, false, &kqKeyOps::R},
    {'q', q_help, q_descr, false, &kqKeyOps::q}, {'Q', Q_help, Q_descr, false, &kqKeyOps::Q},
    {'u', u_help, u_descr, false, &kqKeyOps::u}, {'U', U_help, U_descr, false, &kqKeyOps::U},
    {'g', g_help, g_descr, false, &kqKeyOps::g}, {'n', n_help, n_descr, false, &kqKeyOps::n},
    {'p', p_help, p_descr, false, &kqKeyOps::p}, {'l', l_help, l_descr, false, &kqKeyOps::l},
    {'f', f_help, f_descr, false, &kqKeyOps::f}, {'t', t_help, t_descr, false, &kqKeyOps::t},
    {'m', m_help, m_descr, false, &kqKeyOps::m}, {'k', k_help, k_descr, false, &kqKeyOps::k},
    {'F', F_help, F_descr, false, &kqKeyOps::F}, {'Y', Y_help, Y_descr, false, &kqKeyOps::Y},
    {'H', H_help, H_descr, false, &kqKeyOps::H}, {'W', W_help, W_descr, false, &kqKeyOps::W},
    {'T', T_help, T_descr, false, &kqKeyOps::T}, {'N', N_help, N_descr, false, &kqKeyOps::N},
    {'S', S_help, S_descr, true, &kqKeyOps::S},  {'C', C_help, C_descr, true, &kqKeyOps::C},
    {'s', s_help, s_descr, false, &kqKeyOps::s}, {'e', e_help, e_descr, false, &kqKeyOps::e},
    {'v', v_help, v_descr, false, &kqKeyOps::v}, {'@', ha_help, ha_descr, false, nullptr},
    {'h', h_help, h_descr, false, &kqKeyOps::h}, {'c', c_help, c_descr, false, &kqKeyOps::c},
    {'j', j_help, j_descr, false, &kqKeyOps::j}, {'?', "", hq_descr, false, &kqKeyOps::hq},
};

// The keys of the parameter-name tables, kept only when the session's qKeys is set.
bool isNameKey(char key) {
    return key == 'q' || key == 'Q';
}

// The keys that call into the library, kept only when a library binding answers.
bool isLibraryKey(char key) {
    return key == 'T' || key == 'N';
}

// Without a library binding zep_Init is unset or its fallback answers kUnboundStatus.
bool libraryBound() {
    // The check calls zep_Init itself, so with a binding present the library is initialised here,
    // before any key is applied. A null zep_Init counts as unbound without a call.
    return zep_Init != nullptr && zep_Init() != kUnboundStatus;
}

} // namespace

// Each call allocates a new kqConditions and resets the modes before any key is read: not batch,
// no asking, error-level output, no listing. Options are appended after whatever the list already
// holds.
void kqSession::initSession() {
    conditions = new kqConditions;
    batMode = false;
    askMode = 0;
    quickMode = false;
    enumMode = kNoListing;
    levelMode = OUT_ERR;
    // Evaluated once before the loop, so zep_Init runs once per initSession rather than once per
    // library key.
    const bool bound = libraryBound();
    for (const OptionEntry& entry : kOptionTable) {
        // An entry is skipped when it is a name key while qKeys is off, or a library key while no
        // binding answers. A skipped key then has no option, and getOption returns null for it.
        if ((isNameKey(entry.key) && !qKeys) || (isLibraryKey(entry.key) && !bound))
            continue;
        // The operations are copied by value, so the option keeps its own pair of function
        // pointers. '@' gets {nullptr, nullptr}.
        const kqKeyOperations operations =
            entry.operations != nullptr ? *entry.operations : kqKeyOperations{nullptr, nullptr};
        initOption(entry.key, entry.help, operations.info, operations.apply, entry.descr,
                   entry.hidden);
    }
}

// Beside the table it deletes, so that the session's own unit needs no option type.
kqSession::~kqSession() {
    // When pCmdList points at the list owned by ownCmdList, it is set to null before the members
    // go, so it never keeps the address of a list that ownCmdList frees.
    if (pCmdList == ownCmdList.get())
        pCmdList = nullptr;
    // The list holds plain pointers: each kqOption made by initOption is deleted here, while the
    // list's nodes go with the list itself.
    for (kqOption* option : options)
        delete option;
}

// Appends without checking for an existing option of the same key. Should a key be added twice,
// getOption would find only the first.
void kqSession::initOption(char key, kqString help, kqString (*info)(kqString),
                           void (*apply)(kqString, kqSession*), kqString descr, bool hidden) {
    // The aggregate's order is key, hidden, help, info, apply, descr, which differs from this
    // method's parameter order.
    options.insert(options.sentinel, new kqOption{key, hidden, help, info, apply, descr});
}

// A linear walk in list order that returns the first option with that key. It returns null when
// the key was never added, for example 'T' without a library binding, so callers must test the
// result.
kqOption* kqSession::getOption(char key) {
    for (kqOption* option : options)
        if (option->key == key)
            return option;
    return nullptr;
}

// The -T description has a tab where the feature labels go.
void kqSession::updateOptions() {
    // When -T was skipped for lack of a library binding, no feature list is spliced anywhere.
    if (kqOption* features = getOption('T')) {
        kqString& descr = features->descr;
        // Only the first tab counts. For a description "ab\tcd" and a feature list "X", the result
        // is "ab" + "X" + "cd" = "abXcd", the tab itself removed.
        const int tab = descr.find('\t');
        // With no tab, the feature list goes after the whole description, so the text is never
        // lost, only placed last.
        if (tab == kqString::npos)
            descr += kqCpuFeatures::optimizedList();
        else
            descr = descr.substr(0, tab) + kqCpuFeatures::optimizedList() + descr.substr(tab + 1);
    }
    // This settles -B against -A as the help texts describe. Batch mode clears every ask bit, and
    // with neither key askMode becomes kAskDefault. It must run after all keys are applied, or a
    // later -A could undo it.
    if (batMode)
        askMode = 0;
    else if (askMode == 0)
        askMode = kAskDefault;
}
