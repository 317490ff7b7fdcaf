/*
 * Reads the OS and host names at program start; each information test prints one of them.
 */
#include "kqinfo.h"

kqOS os;
kqHost host;

__kqOSTest::~__kqOSTest() = default;

void __kqOSTest::printInformation() {
    g_ostrm << " OS       : " << os.text << "\n";
}

__kqHostTest::~__kqHostTest() = default;

void __kqHostTest::printInformation() {
    g_ostrm << " Computer : " << host.text << "\n";
}
