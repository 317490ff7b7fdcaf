/*
 * Prints the help screens and the -e listing. hint chooses a screen from the letter and hide flag
 * the help keys left: the short screen shows each option's one-line help, the extended screen adds
 * descriptions, and the key screen looks one option up by its letter. listTests writes the test
 * list's title and entries, filtered by the session's conditions and the given mode, to the
 * console stream and to the result table stream.
 */
#include "kq.h"
#include "kqcstream.h"
#include "kqoption.h"
#include "kqreport.h"
#include "kqreportsum.h"
#include "kqreporttext.h"
#include "kqstream.h"
#include "kqtestlist.h"

// The help screens and the -e listing go to the console and its listing copies at the message
// level in force; the listing goes to the result table too.
namespace {

// hide is true under -h, so only titles printed for -? mention hidden keys.
kqString screenTitle(const char* title, bool hide) {
    kqString text(title);
    if (!hide)
        text << " with hidden keys";
    text << "\n";
    return text;
}

} // namespace

void kqSession::hint(char ch, bool hide) {
    if (ch == kShortHelp)
        hint_quick(hide);
    else if ((ch == 'h' && hide) || (ch == '?' && !hide))
        hint_full(hide);
    else
        hint_descr(ch);
}

void kqSession::hint_quick(bool hide) {
    g_ostrm << screenTitle("QUICK HELP", hide);
    for (const kqOption* option : options)
        if (!(hide && option->hidden))
            g_ostrm << option->help;
}

void kqSession::hint_full(bool hide) {
    g_ostrm << screenTitle("EXTENDED HELP", hide);
    for (const kqOption* option : options) {
        // An option with empty help, which hint_descr reports as deprecated, is left off the
        // extended screen.
        if ((hide && option->hidden) || option->help.length == 0)
            continue;
        g_ostrm << "\n" << option->help;
        if (option->hidden)
            g_ostrm << "This is hidden key used by developers only\n";
        g_ostrm << option->descr;
    }
}

void kqSession::hint_descr(char ch) {
    kqString key("Key -");
    key << ch;
    g_ostrm << "EXTENDED KEY HELP\n";
    if (const kqOption* option = getOption(ch)) {
        g_ostrm << (option->help.length > 0 ? option->help : key + " is deprecated\n");
        g_ostrm << (option->descr.length > 0 ? option->descr
                                             : kqString("No extended description for this key\n"));
    } else {
        g_ostrm << key + " is not valid\n";
    }
    g_ostrm << "\n"
            << "Use -h option to type full key list\n";
}

void kqSession::listTests(int mode) {
    kqReportTitle title(*pTestList);
    g_ostrm << title;
    g_cstrm << title;
    kqReportList list(*pTestList, *conditions, mode);
    g_ostrm << list;
    g_cstrm << list;
}
